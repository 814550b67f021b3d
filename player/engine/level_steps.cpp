/*
 * Sets the gain of the song playing from its loudness, looked for where it costs least first: the
 * figures in memory, then the index, then a measurement, made at once with measureFirst or else
 * asked of the measuring thread. Figures that arrive later go into the index through
 * keepMeasuredLoudness, which leaves the gain of the song playing as it is.
 */
#include "player/engine/level_steps.h"

#include "index/index_entries.h"

namespace player {

namespace {

// The index keeps figures of songs as they play by default, every subsong in turn: those of
// other play controls are the run's own.
bool indexKept(const EngineState& engine, int subsong, const PlayControls& controls) {
    return engine.index && song_index::isOpen(*engine.index) && subsong == allSubsongs &&
           controls == PlayControls{};
}

// What the index knows of the song, or else what vorn measured kept there.
KnownLoudness indexedLoudness(EngineState& engine, const PlayListEntry& entry,
                              const KnownLoudness& known) {
    // The index pointer is not checked here: callers ask indexKept first.
    std::optional<song_index::Entry> indexed = indexedEntry(*engine.index, entry);
    if (!indexed) return known;
    song_index::Facts& facts = indexed->facts;
    if (!known.measured && facts.loudness && facts.peak)
        return {true, Loudness{*facts.loudness, *facts.peak}};
    // Figures are added only to an entry the index already holds, and only when one of the two is
    // missing; a complete pair is left alone.
    if (known.loudness && (!facts.loudness || !facts.peak)) {
        facts.loudness = known.loudness->lufs;
        facts.peak = known.loudness->peakDb;
        song_index::store(*engine.index, *indexed);
    }
    return known;
}

PlayListEntry playingEntry(const EngineState& engine) {
    if (engine.list == nullptr) return {"", engine.hostPath};
    // The position counts in playing order, not in the listing: with order 2, 0, 1 and position 1,
    // entry 0 is playing.
    return engine.list->entries[engine.list->order[engine.list->at]];
}

} // namespace

void levelSong(EngineState& engine) {
    engine.levelMeasured = false;
    int gain = 0;
    if (engine.level && engine.loudness) {
        const PlayListEntry entry = playingEntry(engine);
        const int subsong = engine.song.subsong;
        const std::string key = loudnessKey(entry, subsong);
        KnownLoudness known = knownLoudness(*engine.loudness, key);
        if (!known.measured && indexKept(engine, subsong, engine.song.controls)) {
            known = indexedLoudness(engine, entry, known);
            if (known.loudness) rememberLoudness(*engine.loudness, key, *known.loudness);
        }
        if (!known.measured && engine.measureFirst)
            known = measureLoudnessNow(*engine.loudness, entry, subsong, engine.song.controls);
        // Figures known in memory may still be missing from the index; those just read from it
        // cause no write here.
        if (known.loudness && indexKept(engine, subsong, engine.song.controls))
            indexedLoudness(engine, entry, known);
        engine.levelMeasured = known.measured;
        // A song can be measured and still have no loudness: it stays at 0 dB and is not asked for
        // again.
        if (known.loudness) gain = levelGainMillibel(*known.loudness);
        if (!known.measured) askLoudness(*engine.loudness, entry, subsong, engine.song.controls);
    }
    setDecoderControl(engine.song, DecoderControl::loudnessGainMillibel, gain);
}

void askUpcomingLoudness(EngineState& engine) {
    if (!engine.level || !engine.loudness || engine.measureFirst || !engine.upcoming) return;
    askLoudness(*engine.loudness, listSongEntry(*engine.list, *engine.upcoming), allSubsongs,
                engine.song.controls);
}

void keepMeasuredLoudness(EngineState& engine) {
    if (!engine.loudness) return;
    // The job's own subsong and controls decide, since another song may be playing by now.
    for (const auto& [job, loudness] : takeMeasured(*engine.loudness))
        if (indexKept(engine, job.subsong, job.controls))
            indexedLoudness(engine, job.entry, {true, loudness});
}

void toggleLevel(EngineState& engine) {
    engine.level = !engine.level;
    // Switching off needs this call too: it puts the gain back to 0.
    levelSong(engine);
    askUpcomingLoudness(engine);
}

} // namespace player
