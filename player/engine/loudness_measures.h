#pragma once
// The loudness of the songs vorn has measured, and a thread of its own, at the lowest
// priority, that measures the songs asked for one after another while the engine plays, so
// that the measuring never takes time from the sound.

#include "player/engine/list_entry.h"
#include "player/engine/loudness.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace player {

struct LoudnessMeasures {
    struct Job {
        std::string key;
        PlayListEntry entry;
        int subsong = allSubsongs;
        PlayControls controls;
    };
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Job> jobs;
    // Every song measured, by loudnessKey; none for a song silent throughout or unreadable.
    std::map<std::string, std::optional<Loudness>> known;
    // Measured on the thread and not yet taken for the index, with their loudness.
    std::vector<std::pair<Job, Loudness>> untaken;
    std::atomic<bool> stopping = false; // what is being measured is left unfinished
    std::thread thread; // started by the first song asked for

    LoudnessMeasures() = default;
    LoudnessMeasures(const LoudnessMeasures&) = delete;
    LoudnessMeasures& operator=(const LoudnessMeasures&) = delete;
    ~LoudnessMeasures();
};

// A song measured on the thread with the play controls it is to play with, unless it is
// known or asked for already (a song measured once is not measured again for other
// controls).
void askLoudness(LoudnessMeasures& measures, const PlayListEntry& entry, int subsong,
                 const PlayControls& controls);

// Whether the song is measured, and then its loudness (none: nothing to level).
struct KnownLoudness {
    bool measured = false;
    std::optional<Loudness> loudness;
};
KnownLoudness knownLoudness(LoudnessMeasures& measures, const std::string& key);

// The songs the thread has measured since the last call, for the engine to keep in the index.
std::vector<std::pair<LoudnessMeasures::Job, Loudness>> takeMeasured(LoudnessMeasures& measures);

// A figure known from elsewhere (the index).
void rememberLoudness(LoudnessMeasures& measures, const std::string& key, const Loudness& loudness);

// Measures the song on the caller's thread now, unless it is known.
KnownLoudness measureLoudnessNow(LoudnessMeasures& measures, const PlayListEntry& entry,
                                 int subsong, const PlayControls& controls);

} // namespace player
