#pragma once
// What the player shows the desktop of itself, published whole from the player's thread and
// read by the bus's: plain values, in the units the player keeps them in.

#include <chrono>
#include <cstdint>
#include <string>

namespace player {

enum class PlaybackStatus { stopped, playing, paused };

// The song's end as the desktop's media controls know it: none (back to the list or on to
// the next entry), the song again, the list again.
enum class LoopStatus { none, track, playlist };

struct PlayerSnapshot {
    PlaybackStatus status = PlaybackStatus::stopped;
    LoopStatus loop = LoopStatus::none;
    bool shuffle = false;
    // Changes with every song that starts, the same song played again included.
    std::uint64_t track = 0;
    std::string title;  // UTF-8; empty when the module has none
    std::string artist; // empty when the module names none
    std::string path;   // the module file's absolute path
    double lengthSeconds = 0;
    int gainMillibel = 0;
    bool canGoNext = false;
    bool canGoPrevious = false;
    // Where the song is, at takenAt; while it plays, the bus counts on from there.
    double positionSeconds = 0;
    std::chrono::steady_clock::time_point takenAt{};
    // Counts the jumps of the position (a seek, a song started again), for the desktop to be
    // told of each.
    std::uint64_t jumps = 0;
    std::uint64_t seeks = 0; // the player's own count of the jumps it made
};

// Whether b differs from a in more than where the song has got to as it plays.
bool differsBeyondPosition(const PlayerSnapshot& a, const PlayerSnapshot& b);

} // namespace player
