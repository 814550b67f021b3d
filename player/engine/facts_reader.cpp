/*
 * Runs a loop on one thread that waits for entries, gets the facts of each from the index or by
 * decoding, and queues them to be taken. The mutex guards the entries, the place reached in them,
 * the results and the stop flag. The descriptor and the index path are set before the thread
 * starts, so the loop reads them without the lock.
 */
#include "player/engine/facts_reader.h"

#include "index/index_entries.h"
#include "player/engine/idle_priority.h"
#include "player/engine/thread_signals.h"
#include "player/engine/wake_fd.h"
#include "player/files/song_records.h"

#include <utility>

namespace player {

namespace {

// From the index where it holds the entry as its file is now; else read, and recorded.
std::optional<song_index::Facts> factsOf(const PlayListEntry& entry, song_index::IndexFile& index) {
    if (std::optional<song_index::Entry> held = indexedEntry(index, entry))
        return std::move(held->facts);
    IndexReading reading = readForIndex(entry, song_index::keyOf(entryPath(entry)), false);
    if (!reading.entry) return std::nullopt;
    if (song_index::isOpen(index)) song_index::store(index, *reading.entry);
    return std::move(reading.entry->facts);
}

void readEntries(FactsReader& reader) {
    leaveSignalsToMainThread();
    takeIdlePriority();
    song_index::IndexFile index;
    if (!reader.indexPath.empty())
        index = song_index::openIndex(reader.indexPath, song_index::Access::readWrite,
                                      song_index::linkedSqlite());
    for (;;) {
        ReadFacts facts;
        PlayListEntry entry;
        {
            std::unique_lock lock(reader.mutex);
            reader.added.wait(lock, [&] {
                return reader.stopWanted || reader.next < reader.entries.size();
            });
            // Stopping comes before the entries still unread, which are dropped.
            if (reader.stopWanted) return;
            facts.entry = reader.next++;
            // A copy, because addEntriesToRead may move the vector's storage while this entry is
            // decoded without the lock.
            entry = reader.entries[facts.entry];
        }
        facts.facts = factsOf(entry, index);
        {
            const std::lock_guard lock(reader.mutex);
            reader.read.push_back(std::move(facts));
        }
        // Sent once the facts are queued, so that whoever wakes finds them.
        sendWake(reader.wakeFd);
    }
}

} // namespace

FactsReader::~FactsReader() {
    {
        const std::lock_guard lock(mutex);
        // Set under the mutex: between the loop's check and its sleep the notification would be
        // lost, and the join would wait forever.
        stopWanted = true;
    }
    added.notify_all();
    if (thread.joinable()) thread.join();
}

void startFactsReader(FactsReader& reader, int wakeFd, std::string indexPath) {
    reader.wakeFd = wakeFd;
    reader.indexPath = std::move(indexPath);
    reader.thread = std::thread(readEntries, std::ref(reader));
}

void addEntriesToRead(FactsReader& reader, const std::vector<PlayListEntry>& entries) {
    if (entries.empty()) return;
    {
        const std::lock_guard lock(reader.mutex);
        reader.entries.insert(reader.entries.end(), entries.begin(), entries.end());
    }
    reader.added.notify_all();
}

std::vector<ReadFacts> takeReadFacts(FactsReader& reader) {
    const std::lock_guard lock(reader.mutex);
    return std::exchange(reader.read, {});
}

} // namespace player
