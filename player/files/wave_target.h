#pragma once
// Where --output puts the WAV: a file is written whole or not at all (into a new file beside
// it, named as the target with ".part" added, renamed over the target only once complete,
// removed by every other end, a signal included); "-" is standard output, and standard
// output, a pipe, a FIFO or a device is written as a stream.

#include <string>
#include <sys/types.h>

namespace player {

// The name --output takes for standard output.
inline constexpr std::string_view standardOutputName = "-";

struct WaveTarget {
    std::string finalPath; // the file the WAV becomes; a link's target, not the link
    std::string partPath;  // the file being written; empty for a stream
    int fd = -1;
    bool ownsFd = true;   // false for standard output
    bool stream = false;  // cannot seek back
    off_t headerAt = 0;   // where the WAV starts
    int restoredFlags = -1; // standard output's status flags, put back at the end
    bool placed = false;  // the part file took the target's place

    WaveTarget() = default;
    WaveTarget(const WaveTarget&) = delete;
    WaveTarget& operator=(const WaveTarget&) = delete;
    ~WaveTarget(); // closes; removes the part file unless it was placed
};

// Why a WAV cannot go to path while modulePath plays: the whole message with what to do, or
// empty when it can. The target may not be the module (under any name or link), nor may the
// part file; standard output may not be a terminal.
std::string waveTargetRefusal(const std::string& path, const std::string& modulePath);

enum class TargetOpen { open, waitingForReader, failed };

// Opens the target, which waitingForReader says is a FIFO that no program reads yet: the
// caller tries again, looking at the keys meanwhile. failed with error set.
TargetOpen openWaveTarget(WaveTarget& target, const std::string& path, int& error);

// Puts a complete file in the target's place (nothing to do for a stream); false with error
// set, the old file then left as it was.
bool placeWaveTarget(WaveTarget& target, int& error);

} // namespace player
