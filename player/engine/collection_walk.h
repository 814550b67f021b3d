#pragma once
// What vorn is started on, walked into the entries of one play list on a thread of its own
// (at a lower priority than the decoder and the sound), so that the first song plays while a
// large tree is still being walked: each module file, and each module inside an archive, as
// it is found, appended under a lock for the play list to take (player/engine/play_list.h).
//
// The things named are walked in their order: a folder as every module file and archive
// under it (names in byte order, each subfolder where its name stands), an archive as its
// modules in name order, a play list as its entries (folders and archives among them; a
// list inside a list is not followed), and anything else as a file of its own.

#include "player/engine/list_entry.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace player {

struct CollectionWalk {
    std::mutex mutex;
    std::condition_variable grown;    // more was found, or the walk is done
    std::vector<PlayListEntry> found; // walked and not yet taken
    bool done = false;
    std::atomic<bool> stopWanted{false};
    std::thread thread;

    CollectionWalk() = default;
    CollectionWalk(const CollectionWalk&) = delete;
    CollectionWalk& operator=(const CollectionWalk&) = delete;
    // A walk still under way is stopped at its next entry and waited for.
    ~CollectionWalk();
};

std::unique_ptr<CollectionWalk> startWalk(std::vector<std::string> paths);

// What was found since the last take, in the walk's order; done tells whether more may come.
std::vector<PlayListEntry> takeFound(CollectionWalk& walk, bool& done);

// Until more is found or the walk ends, at most for the time given.
void waitForFound(CollectionWalk& walk, std::chrono::milliseconds most);

} // namespace player
