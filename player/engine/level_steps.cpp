#include "player/engine/level_steps.h"

namespace player {

namespace {

PlayListEntry playingEntry(const EngineState& engine) {
    if (engine.list == nullptr) return {"", engine.hostPath};
    return engine.list->entries[engine.list->order[engine.list->at]];
}

} // namespace

void levelSong(EngineState& engine) {
    engine.levelMeasured = false;
    int gain = 0;
    if (engine.level && engine.loudness) {
        const PlayListEntry entry = playingEntry(engine);
        const int subsong = engine.song.subsong;
        const KnownLoudness known =
            engine.measureFirst
                ? measureLoudnessNow(*engine.loudness, entry, subsong, engine.song.controls)
                                : knownLoudness(*engine.loudness, loudnessKey(entry, subsong));
        engine.levelMeasured = known.measured;
        if (known.loudness) gain = levelGainMillibel(*known.loudness);
        if (!known.measured) askLoudness(*engine.loudness, entry, subsong, engine.song.controls);
    }
    setDecoderControl(engine.song, DecoderControl::loudnessGainMillibel, gain);
}

void askUpcomingLoudness(EngineState& engine) {
    if (!engine.level || !engine.loudness || engine.measureFirst || !engine.upcoming) return;
    askLoudness(*engine.loudness, engine.list->entries[engine.list->order[engine.upcoming->at]],
                allSubsongs, engine.song.controls);
}

void toggleLevel(EngineState& engine) {
    engine.level = !engine.level;
    levelSong(engine);
    askUpcomingLoudness(engine);
}

} // namespace player
