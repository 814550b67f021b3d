#pragma once
// Where --output puts the WAV: a file is written whole or not at all, as it is rendered (into
// a new file beside it, named as the target with ".part" added, renamed over the target only
// once complete, removed by every other end, a signal included; see whole_file.h, also for
// the links it follows); "-" is standard output, and standard output, a pipe, a FIFO or a
// device is written as a stream.

#include "platform/file_system/whole_file.h"

#include <string>
#include <sys/types.h>

namespace player {

// The name --output takes for standard output.
inline constexpr std::string_view standardOutputName = "-";

struct WaveTarget {
    platform::WholeFile file;        // a file, written whole
    platform::FileDescriptor device; // a FIFO or a device that path names
    int fd = -1;                     // where the WAV goes: one of the two, or standard output
    bool stream = false;             // cannot seek back
    off_t headerAt = 0;              // where the WAV starts
    int restoredFlags = -1;          // standard output's status flags, put back at the end

    WaveTarget() = default;
    WaveTarget(const WaveTarget&) = delete;
    WaveTarget& operator=(const WaveTarget&) = delete;
    ~WaveTarget();
};

// Why a WAV cannot go to path while modulePath plays: the whole message with what to do, or
// empty when it can. The target may not be the module (under any name or link), nor may the
// part file; a link another user made in a shared folder is not followed; standard output
// may not be a terminal.
std::string waveTargetRefusal(const std::string& path, const std::string& modulePath);

enum class TargetOpen { open, waitingForReader, failed };

// Opens the target, which waitingForReader says is a FIFO that no program reads yet: the
// caller tries again, looking at the keys meanwhile. failed with error set.
TargetOpen openWaveTarget(WaveTarget& target, const std::string& path, int& error);

// Puts a complete file in the target's place (nothing to do for a stream); false with error
// set, the old file then left as it was.
bool placeWaveTarget(WaveTarget& target, int& error);

} // namespace player
