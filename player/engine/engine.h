#pragma once
// The engine: a thread of its own that owns the decoder (the song playing and the next one
// of the play list), renders the sound and hands it to the device's thread, or without a
// device keeps the song going at the clock's pace. Other threads steer it only through its
// command queue and see it only through the snapshots it publishes, so that nothing the
// terminal does (a write that does not go out, a slow redraw, a flood of keys) holds the
// sound, and nothing the device does holds the keys or the screen.

#include "player/engine/device/sound_thread.h"
#include "player/engine/engine_command.h"
#include "player/engine/loudness_measures.h"
#include "player/engine/play_list.h"
#include "player/engine/song.h"
#include "player/engine/song_snapshot.h"
#include "player/files/player_state.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace player {

using Clock = std::chrono::steady_clock;

// What the engine's thread owns and alone reads and writes.
struct EngineState {
    Song song;
    SoundThread* sound = nullptr; // the device's thread, started before the song loaded
    PlayList* list = nullptr;     // none: the one song only
    SongEnd songEnd = SongEnd::backToList;
    std::string shownName; // the song's own name (code page 437)
    std::string hostPath;
    std::string skipped; // "Skipped NAME: the reason" of entries passed over; empty for none
    std::shared_ptr<const SongInfo> info; // the song's, as published
    std::uint64_t songNumber = 1;
    std::uint64_t seeks = 0; // jumps of the position within a song: a seek, or the song again
    bool paused = false;
    bool ending = false; // the song has ended; what the device holds plays out
    DeviceStatus device = DeviceStatus::playing;
    std::string deviceFailure;
    // Without a device the song goes at the clock's pace, from this start on.
    Clock::time_point silentStart = Clock::now();
    std::uint64_t silentFrames = 0;
    std::size_t framesHanded = 0; // to the device since it was last silenced
    // The next song of the list, loaded while the one before it plays; wanted once it is to
    // be looked for again.
    std::optional<ListSong> upcoming;
    bool upcomingWanted = true;
    int patternLines = 0; // asked for by the screen
    std::vector<BlockFigures> timeline; // the blocks handed over and not yet heard
    SoundHeard heard;                   // as the device's thread last said
    // Levelling: each song at the gain its loudness asks for (level_steps.h); a WAV file
    // measures each song first, the player on the measures' thread meanwhile.
    bool level = false;
    LoudnessMeasures* loudness = nullptr;
    song_index::IndexFile* index = nullptr; // keeps the figures of songs as their files are now
    bool measureFirst = false;
    bool levelMeasured = false; // the song playing: else at 0 dB until it plays again
    bool stopped = false;
    // The state as the run began and where it is kept, for what an ending signal writes
    // (resume_point.h); none without keeping.
    struct {
        const StateKeeping* keeping = nullptr;
        PlayerState started;
        Clock::time_point due{}; // when it is written for the signal again
    } keeping;
    std::size_t entriesPublished = 0; // of the list's entries, for the view's list
};

// What the engine publishes, behind a lock; the view is woken through wakeFd when something
// it waits for happened (a command taken, the device given up, the session over), and reads
// the latest snapshot at its own pace otherwise.
struct PublishedSnapshot {
    std::mutex lock;
    EngineSnapshot snapshot;
    std::uint64_t serial = 0; // counts the snapshots published
    std::vector<PlayListEntry> newEntries; // the list's entries the view has not taken yet
    int wakeFd = -1;

    PublishedSnapshot();
    PublishedSnapshot(const PublishedSnapshot&) = delete;
    PublishedSnapshot& operator=(const PublishedSnapshot&) = delete;
    ~PublishedSnapshot();
};

struct Engine {
    CommandQueue commands;
    PublishedSnapshot published;
    EngineState state;
    std::thread thread;

    Engine(Song song, SoundThread& sound);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine(); // stopEngine
};

// The state before the song starts: its name as shown and its file, the entries passed over
// before it, the list it belongs to (or none) and the end mode; without a device's thread
// (state.sound null, a WAV file written) the song is the writer's to pace.
void prepareEngineState(EngineState& state, std::string shownName, std::string hostPath,
                        std::string skipped, PlayList* list, SongEnd songEnd);
// The figures of the state as a snapshot: the engine's thread publishes these, and a WAV
// writer, which drives a state of its own on the main thread, takes them itself.
void takeEngineFigures(EngineSnapshot& snapshot, const EngineState& state);

// Starts the thread, and the song with it; a snapshot is published before this returns.
void startEngine(Engine& engine);
// A copy of the latest snapshot into snapshot, unless serial says it has it already.
void takeLatestSnapshot(Engine& engine, EngineSnapshot& snapshot, std::uint64_t& serial);
// The list's entries published since the last take, in the listing's order after those taken.
std::vector<PlayListEntry> takeNewEntries(Engine& engine);
// Reads away the view's wake-ups, after a wait that wakeFd ended.
void takeEngineWake(Engine& engine);
// Silences the device at once and ends the thread; the state is the engine's caller's again.
void stopEngine(Engine& engine);

} // namespace player
