#pragma once
// What the other threads ask of the engine: one queue of commands, taken in order by the
// engine's thread, which alone touches the decoder. The keys push into it, and so may any
// other part of vorn that steers the song (a media-player interface).

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace player {

// The decoder's settings that a command may change (see setDecoderControl in song.h).
enum class DecoderControl : std::uint8_t {
    tempoPercent,            // 100: the song's own tempo
    pitchPercent,            // 100: the song's own pitch
    stereoSeparationPercent, // 100: the library's default
    interpolationTaps,       // 0: the library's default, 1 none, 2 linear, 4 cubic, 8 windowed
    loudnessGainMillibel,    // added to the volume, for a song measured too loud or too soft
    tempoSteps,              // 24ths of an octave from the song's own tempo (the keys' steps)
    pitchSteps,              // the same for the pitch
};

enum class CommandKind : std::uint8_t {
    togglePause,
    setPaused,   // paused when amount is 1, playing when 0
    seekBy,      // amount milliseconds from where the song is (negative: back)
    seekTo,      // to amount milliseconds from the song's start
    seekOrders,   // amount whole orders from the current one
    stepSubsong,  // amount subsongs from the one playing
    stepListSong, // amount songs of the play list (1 the next, -1 the previous)
    playEntry,    // the play list's entry amount (its place in the listing, from 0)
    stepGain,     // amount millibel
    setGain,      // to amount millibel
    toggleMute,   // channel amount, from 0
    unmuteAll,
    nextSongEnd, // the end mode after the one in use
    setSongEnd,  // the end mode amount (a SongEnd)
    showPattern, // amount rows of the pattern around the playing row in each snapshot, 0 none
    setControl,  // control to amount
    toggleLevel, // every song levelled to one loudness, or not
    playFile,    // path, a module file, into the list after the song playing, and played
    stop,        // the session ends: the device is silenced at once
};

struct EngineCommand {
    CommandKind kind = CommandKind::togglePause;
    int amount = 0;
    DecoderControl control = DecoderControl::tempoPercent;
    std::string path = {};
};

// Pushed from any thread; the engine is woken through wakeFd.
struct CommandQueue {
    std::mutex lock;
    std::deque<EngineCommand> commands;
    int wakeFd = -1; // an eventfd, readable while commands wait

    CommandQueue();
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;
    ~CommandQueue();
};

void pushCommand(CommandQueue& queue, EngineCommand command);
// Every command pushed so far, oldest first, the wake-up read away.
std::deque<EngineCommand> takeCommands(CommandQueue& queue);

} // namespace player
