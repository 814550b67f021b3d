#pragma once
// The facts of a play list's entries read on a thread of its own, one entry after the other
// in the listing's order, at the machine's lowest priority: the decoder and the sound, the
// keys and the screen always go first, and the reader takes one core at most.

#include "player/engine/entry_facts.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace player {

struct FactsReader {
    std::mutex mutex;
    std::condition_variable added;      // entries to read, or the reader is to stop
    std::vector<PlayListEntry> entries; // the list's, in the listing's order
    std::size_t next = 0;               // the first entry not read yet
    std::vector<std::pair<std::size_t, EntryFacts>> read; // read and not taken yet
    bool stopWanted = false;
    int wakeFd = -1; // an eventfd written once facts are read; -1 for none
    std::thread thread;

    FactsReader() = default;
    FactsReader(const FactsReader&) = delete;
    FactsReader& operator=(const FactsReader&) = delete;
    // Stops after the entry being read, and waits for it.
    ~FactsReader();
};

// Starts the thread, which waits for entries; wakeFd, if not -1, is told of each entry read.
void startFactsReader(FactsReader& reader, int wakeFd);

// More entries of the list, after those given before.
void addEntriesToRead(FactsReader& reader, const std::vector<PlayListEntry>& entries);

// The facts read since the last take, each with its entry's place in the listing.
std::vector<std::pair<std::size_t, EntryFacts>> takeReadFacts(FactsReader& reader);

} // namespace player
