#include "player/files/index_trees.h"

#include "index/index_entries.h"
#include "platform/terminal/write_all.h"
#include "player/display_text.h"
#include "player/engine/collection_walk.h"
#include "player/engine/list_entry.h"
#include "player/engine/song.h"
#include "player/files/song_records.h"
#include "player/view/now_playing_screen.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace player {
namespace {

using Clock = std::chrono::steady_clock;

// How often the bar is drawn again and the entries read since are written to the index.
constexpr auto progressInterval = std::chrono::milliseconds(100);
constexpr std::size_t barCells = 30;

void say(const std::string& text) {
    platform::writeAllBestEffort(STDOUT_FILENO, text);
}

// Every entry the walk finds, once it has ended.
std::vector<PlayListEntry> walkedEntries(const std::vector<std::string>& paths, bool terminal) {
    const std::unique_ptr<CollectionWalk> walk = startWalk(paths);
    std::vector<PlayListEntry> entries;
    for (bool done = false; !done;) {
        waitForFound(*walk, progressInterval);
        std::vector<PlayListEntry> found = takeFound(*walk, done);
        std::move(found.begin(), found.end(), std::back_inserter(entries));
        if (terminal) say("\rLooking for modules: " + std::to_string(entries.size()) + " found");
    }
    if (terminal) say("\r\x1b[K");
    return entries;
}

// The stamp of each entry's host file, each file looked at once (an archive's members share it).
std::vector<song_index::Stamp> stampsOf(const std::vector<PlayListEntry>& entries) {
    std::map<std::string, song_index::Stamp> seen;
    std::vector<song_index::Stamp> stamps;
    for (const PlayListEntry& entry : entries) {
        auto [at, added] = seen.try_emplace(entry.hostPath);
        if (struct stat status {}; added && ::stat(entry.hostPath.c_str(), &status) == 0)
            at->second = song_index::stampOf(status);
        stamps.push_back(at->second);
    }
    return stamps;
}

// The summary's counts.
struct IndexCounts {
    std::size_t files = 0;     // every module file and archive member found
    std::size_t unchanged = 0; // held by the index as it is, not read
    std::atomic<std::size_t> fresh{0};   // read for the first time
    std::atomic<std::size_t> changed{0}; // read again: the size or time was not the index's
    std::atomic<std::size_t> measured{0}; // a loudness found, with --loudness
};

// Why an entry is read: the index does not hold it, holds it no longer, or holds it without
// the loudness asked for.
enum class ReadReason { fresh, changed, unmeasured };

// What the workers have read and not yet written, under its lock.
struct Readings {
    std::mutex mutex;
    std::vector<song_index::Entry> read;
    std::vector<std::string> broken; // "path: reason"
    std::size_t total = 0; // to be read
    std::atomic<std::size_t> done{0};
    std::condition_variable progressed; // the last entry was read
    std::atomic<bool> stopWanted{false}; // the index could not be written
};

void readEntry(const PlayListEntry& entry, const std::string& key, ReadReason reason,
               bool loudness, Readings& readings, IndexCounts& counts) {
    IndexReading reading = readForIndex(entry, key, loudness);
    {
        const std::lock_guard lock(readings.mutex);
        if (reading.entry) {
            if (reading.entry->facts.loudness) ++counts.measured;
            readings.read.push_back(std::move(*reading.entry));
            if (reason != ReadReason::unmeasured)
                ++(reason == ReadReason::changed ? counts.changed : counts.fresh);
        } else {
            readings.broken.push_back(displayHostText(entryPath(entry)) + ": " + reading.why);
        }
    }
    // Only the last one wakes the writer early; the others wait for its next round.
    if (++readings.done == readings.total) readings.progressed.notify_one();
}

// "[#########---------]  120/300 files  85 files/s  0:02 left"
std::string barLine(std::size_t done, std::size_t total, double seconds) {
    const std::size_t full = total == 0 ? barCells : done * barCells / total;
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    std::string line = "\r[" + std::string(full, '#') + std::string(barCells - full, '-') + "]  " +
                       std::to_string(done) + "/" + std::to_string(total) + " files";
    if (rate > 0)
        line += "  " + std::to_string(static_cast<long>(rate + 0.5)) + " files/s  " +
                clockText(static_cast<double>(total - done) / rate) + " left";
    return line + "\x1b[K";
}

} // namespace

int indexTrees(const IndexTreesRequest& request) {
    if (request.paths.empty()) {
        platform::writeAllBestEffort(STDERR_FILENO,
                                     "vorn: --index needs a folder, archive or play list to index\n");
        return 2;
    }
    const Clock::time_point start = Clock::now();
    const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    song_index::IndexFile index = openSongIndex(request.xdgCacheHome, request.home);
    const auto refused = [&index] {
        say("vorn: the index " + displayHostText(index.path) + " cannot be used: " +
            displayHostText(index.trouble) + ".\n");
        return 1;
    };
    if (!song_index::isOpen(index)) return refused();
    // Nothing plays meanwhile: a playing vorn's write is waited for longer than it waits.
    index.calls->busyTimeout(index.database, 2000);

    const std::vector<PlayListEntry> entries = walkedEntries(request.paths, terminal);
    const std::vector<song_index::Stamp> stamps = stampsOf(entries);
    std::vector<std::string> keys;
    for (const PlayListEntry& entry : entries)
        keys.push_back(song_index::keyOf(entryPath(entry)));
    const auto held = song_index::lookUp(index, keys);
    IndexCounts counts;
    counts.files = entries.size();
    std::vector<std::size_t> toRead;
    std::vector<ReadReason> reasons(entries.size(), ReadReason::fresh);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (held[i] && song_index::holds(held[i]->stamp, stamps[i])) {
            ++counts.unchanged;
            const song_index::Facts& facts = held[i]->facts;
            if (!request.loudness || (facts.loudness && facts.peak)) continue;
            reasons[i] = ReadReason::unmeasured;
        } else if (held[i]) {
            reasons[i] = ReadReason::changed;
        }
        toRead.push_back(i);
    }

    Readings readings;
    readings.total = toRead.size();
    std::atomic<std::size_t> next{0};
    const std::size_t workers =
        std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, std::max<std::size_t>(toRead.size(), 1));
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < workers && !toRead.empty(); ++w)
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < toRead.size() && !readings.stopWanted; i = next++)
                readEntry(entries[toRead[i]], keys[toRead[i]], reasons[toRead[i]],
                          request.loudness, readings, counts);
        });
    std::size_t tenthsSaid = 0;
    std::vector<std::string> broken;
    const auto writeRead = [&] {
        std::vector<song_index::Entry> read;
        {
            const std::lock_guard lock(readings.mutex);
            read.swap(readings.read);
            std::move(readings.broken.begin(), readings.broken.end(), std::back_inserter(broken));
            readings.broken.clear();
        }
        if (!song_index::store(index, read)) readings.stopWanted = true;
    };
    // Nothing to read, nothing to show but the summary.
    const auto showProgress = [&] {
        if (toRead.empty()) return;
        const std::size_t done = readings.done.load();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (terminal) {
            say(barLine(done, toRead.size(), seconds));
            return;
        }
        // The tenth reached; several passed since the last look make one line.
        const std::size_t tenths = done * 10 / toRead.size();
        if (tenths <= tenthsSaid) return;
        tenthsSaid = tenths;
        say("vorn --index: " + std::to_string(tenths * 10) + "% (" + std::to_string(done) + " of " +
            std::to_string(toRead.size()) + " files read)\n");
    };
    while (readings.done.load() < toRead.size() && song_index::isOpen(index)) {
        {
            std::unique_lock lock(readings.mutex);
            readings.progressed.wait_for(lock, progressInterval,
                                         [&] { return readings.done.load() == toRead.size(); });
        }
        writeRead();
        showProgress();
    }
    for (std::thread& thread : threads)
        thread.join();
    writeRead();
    showProgress();
    if (terminal && !toRead.empty()) say("\n");
    if (!song_index::isOpen(index)) return refused();

    if (request.verbose) {
        std::sort(broken.begin(), broken.end());
        for (const std::string& line : broken)
            say("Not read: " + line + "\n");
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    char took[32];
    std::snprintf(took, sizeof took, "%.1f s", seconds);
    say(std::to_string(counts.files) + " files: " + std::to_string(counts.fresh) + " new, " +
        std::to_string(counts.changed) + " changed, " + std::to_string(counts.unchanged) +
        " unchanged, " + std::to_string(broken.size()) + " broken, " +
        (request.loudness ? std::to_string(counts.measured.load()) + " measured, " : "") + "in " +
        (seconds < 60 ? std::string(took) : clockText(seconds)) +
        ".\n");
    return 0;
}

} // namespace player
