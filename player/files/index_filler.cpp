/*
 * Walks the play list on a background thread and stores a fresh record for each entry whose stamp
 * in the index no longer matches its host file. The thread borrows the IndexFiller that
 * startIndexFiller returns, whose destructor asks it to stop and joins it.
 */
#include "player/files/index_filler.h"

#include "index/index_entries.h"
#include "index/index_path.h"
#include "player/files/song_records.h"

#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/stat.h>

namespace player {
namespace {

void fill(IndexFiller& filler, const std::vector<PlayListEntry>& entries,
          const std::string& indexPath) {
    // SCHED_IDLE takes only priority 0, which the empty braces give. The result is not looked at:
    // if refused, the work goes on at the normal policy.
    sched_param idle{};
    ::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &idle);
    song_index::IndexFile index =
        song_index::openIndex(indexPath, song_index::Access::readWrite, song_index::linkedSqlite());
    for (const PlayListEntry& entry : entries) {
        // Looked at between entries only, so a stop waits for at most the one in hand.
        if (filler.stopWanted || !song_index::isOpen(index)) return;
        struct stat status {};
        if (::stat(entry.hostPath.c_str(), &status) != 0) continue;
        const std::string key = song_index::keyOf(entryPath(entry));
        if (const auto held = song_index::lookUp(index, key);
            held && song_index::holds(held->stamp, song_index::stampOf(status)))
            continue;
        if (IndexReading reading = readForIndex(entry, key); reading.entry)
            song_index::store(index, *reading.entry);
    }
}

} // namespace

IndexFiller::~IndexFiller() {
    // Set before the join, which would otherwise last until the whole list is done.
    stopWanted = true;
    if (thread.joinable()) thread.join();
}

std::unique_ptr<IndexFiller> startIndexFiller(std::vector<PlayListEntry> entries,
                                              const char* xdgCacheHome, const char* home) {
    auto filler = std::make_unique<IndexFiller>();
    std::string path = song_index::indexPath(xdgCacheHome, home);
    // The plain pointer stays good when the unique_ptr is moved, as the object itself stays in
    // place. The entries and the path are moved into the thread, which outlives this call.
    filler->thread = std::thread([filler = filler.get(), entries = std::move(entries),
                                  path = std::move(path)] { fill(*filler, entries, path); });
    return filler;
}

} // namespace player
