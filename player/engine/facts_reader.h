#pragma once
// The facts of a play list's entries read on a thread of its own, one entry after the other
// in the listing's order, for the list's view and for the index: an entry the index holds as
// the file is now is taken from it, any other one read and decoded, and recorded there. The
// thread runs only when a core has nothing else to do (SCHED_IDLE): the decoder and the
// sound, the keys and the screen always come first, and it takes one core at most. It has an
// index connection of its own, and says nothing of the index's troubles: the engine's says
// them.

#include "index/index_record.h"
#include "player/engine/list_entry.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace player {

// What was read of an entry: none for one that does not play.
struct ReadFacts {
    std::size_t entry = 0; // its place in the listing
    std::optional<song_index::Facts> facts;
};

struct FactsReader {
    std::mutex mutex;
    std::condition_variable added;      // entries to read, or the reader is to stop
    std::vector<PlayListEntry> entries; // the list's, in the listing's order
    std::size_t next = 0;               // the first entry not read yet
    std::vector<ReadFacts> read;        // read and not taken yet
    bool stopWanted = false;
    int wakeFd = -1;       // an eventfd written once facts are read; -1 for none
    std::string indexPath; // empty for none
    std::thread thread;

    FactsReader() = default;
    FactsReader(const FactsReader&) = delete;
    FactsReader& operator=(const FactsReader&) = delete;
    // Stops after the entry being read, and waits for it.
    ~FactsReader();
};

// Starts the thread, which waits for entries; wakeFd, if not -1, is told of each entry read,
// and the index at indexPath, if not empty, is looked at and written.
void startFactsReader(FactsReader& reader, int wakeFd, std::string indexPath);

// More entries of the list, after those given before.
void addEntriesToRead(FactsReader& reader, const std::vector<PlayListEntry>& entries);

// The facts read since the last take.
std::vector<ReadFacts> takeReadFacts(FactsReader& reader);

} // namespace player
