/*
 * Keeps the measured loudness of songs by key and measures queued songs on one background thread.
 * askLoudness queues a job and wakes the thread; its result goes into known, and a real figure
 * also into untaken, which takeMeasured empties. The queue and both stores are guarded by one
 * lock, which is let go while a song is being measured so that callers do not wait for it.
 */
#include "player/engine/loudness_measures.h"

#include "player/engine/idle_priority.h"
#include "player/engine/thread_signals.h"

namespace player {

namespace {

void runMeasures(LoudnessMeasures& measures) {
    leaveSignalsToMainThread();
    takeIdlePriority();
    std::unique_lock held(measures.lock);
    for (;;) {
        measures.wake.wait(held, [&] { return measures.stopping || !measures.jobs.empty(); });
        if (measures.stopping) return;
        // The job is copied but stays at the front of the queue while it is measured, so that
        // askLoudness still finds its key and does not queue it twice. Only this thread removes
        // jobs, so the front is still the same one afterwards.
        const LoudnessMeasures::Job job = measures.jobs.front();
        held.unlock();
        const std::optional<Loudness> loudness =
            measureEntryLoudness(job.entry, job.subsong, job.controls, &measures.stopping);
        held.lock();
        // An abandoned measure comes back as none, which stored in known would pass for a silent
        // song.
        if (measures.stopping) return;
        measures.jobs.pop_front();
        measures.known[job.key] = loudness;
        if (loudness) measures.untaken.emplace_back(job, *loudness);
    }
}

} // namespace

LoudnessMeasures::~LoudnessMeasures() {
    if (!thread.joinable()) return;
    {
        std::lock_guard held(lock);
        // Set under the lock, so that the thread cannot miss the wake-up between testing its
        // condition and going to sleep.
        stopping = true;
    }
    wake.notify_one();
    thread.join();
}

void askLoudness(LoudnessMeasures& measures, const PlayListEntry& entry, int subsong,
                 const PlayControls& controls) {
    std::string key = loudnessKey(entry, subsong);
    {
        std::lock_guard held(measures.lock);
        // A song that gave no figure is in known too, so it is not tried again.
        if (measures.known.contains(key)) return;
        for (const LoudnessMeasures::Job& job : measures.jobs)
            if (job.key == key) return;
        measures.jobs.push_back({std::move(key), entry, subsong, controls});
        // The new thread needs the lock held here, so it first looks at the queue once the job is
        // in it.
        if (!measures.thread.joinable()) measures.thread = std::thread(runMeasures, std::ref(measures));
    }
    measures.wake.notify_one();
}

KnownLoudness knownLoudness(LoudnessMeasures& measures, const std::string& key) {
    std::lock_guard held(measures.lock);
    const auto found = measures.known.find(key);
    if (found == measures.known.end()) return {};
    return {true, found->second};
}

std::vector<std::pair<LoudnessMeasures::Job, Loudness>> takeMeasured(LoudnessMeasures& measures) {
    std::lock_guard held(measures.lock);
    return std::exchange(measures.untaken, {});
}

// The figure does not go into untaken, so takeMeasured does not hand back what was known from
// elsewhere.
void rememberLoudness(LoudnessMeasures& measures, const std::string& key, const Loudness& loudness) {
    std::lock_guard held(measures.lock);
    measures.known[key] = loudness;
}

KnownLoudness measureLoudnessNow(LoudnessMeasures& measures, const PlayListEntry& entry,
                                 int subsong, const PlayControls& controls) {
    const std::string key = loudnessKey(entry, subsong);
    if (KnownLoudness known = knownLoudness(measures, key); known.measured) return known;
    // Measured without the lock, since rendering a whole song takes long. If the thread stores the
    // same key meanwhile, the later result replaces the earlier.
    const std::optional<Loudness> loudness = measureEntryLoudness(entry, subsong, controls);
    std::lock_guard held(measures.lock);
    measures.known[key] = loudness;
    return {true, loudness};
}

} // namespace player
