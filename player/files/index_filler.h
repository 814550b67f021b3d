#pragma once
// While vorn plays a folder's listing, the entries that the index does not hold as they are
// now are read and recorded in the background, one at a time, on a thread that runs only
// when a core has nothing else to do (SCHED_IDLE): the decoder, the sound and the keys always
// come first. It has an index connection of its own, and says nothing of troubles: the one
// that plays says them.

#include "player/engine/list_entry.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace player {

struct IndexFiller {
    std::atomic<bool> stopWanted{false};
    std::thread thread;

    IndexFiller() = default;
    IndexFiller(const IndexFiller&) = delete;
    IndexFiller& operator=(const IndexFiller&) = delete;
    // Stops after the entry being read, and waits for that.
    ~IndexFiller();
};

std::unique_ptr<IndexFiller> startIndexFiller(std::vector<PlayListEntry> entries,
                                              const char* xdgCacheHome, const char* home);

} // namespace player
