#pragma once
// The player's values in the words and units of MPRIS: status and loop names, track ids,
// file URLs, volume as an amplitude and times in microseconds.

#include "player/bus/player_snapshot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace player {

const char* playbackStatusName(PlaybackStatus status); // "Playing", "Paused", "Stopped"
const char* loopStatusName(LoopStatus loop);           // "None", "Track", "Playlist"
std::optional<LoopStatus> loopStatusNamed(std::string_view name);

// The object path that names a track: /org/vorn/track/N.
std::string trackId(std::uint64_t track);

// file:// with every byte but the unreserved ones and "/" written as %XX.
std::string fileUrl(std::string_view path);
// The path of a file:// URL (or of an absolute path given as it is); none for another scheme,
// a URL of another host, or a broken escape.
std::optional<std::string> pathOfUri(std::string_view uri);

// The gain as MPRIS's volume, an amplitude of 1.0 at 0 dB, and back to the nearest millibel
// (0 and below as silentGainMillibel), which the player keeps within its own range.
inline constexpr int silentGainMillibel = -100000;
double volumeOfGain(int gainMillibel);
int gainOfVolume(double volume);

std::int64_t microseconds(double seconds);
double secondsOf(std::int64_t microseconds);

// Where the song is now by the snapshot: counted on from takenAt while it plays, within its
// length.
double positionNow(const PlayerSnapshot& snapshot, std::chrono::steady_clock::time_point now);

} // namespace player
