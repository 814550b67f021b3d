#pragma once
// A WAV file of 32-bit float stereo at the player's rate, written as the song is rendered,
// with the song's tags in a LIST/INFO chunk before the samples, as tools that read tags find them.
// Into a file that can seek, its sizes are filled in when it is finished; into a stream (a
// pipe, a FIFO, a device) they say "unknown", 0xFFFFFFFF, as streaming tools write them.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace player {

struct SongInfo;

// The INFO chunk's texts, UTF-8; an empty one is left out.
struct WaveTags {
    std::string title;    // INAM
    std::string artist;   // IART
    std::string comment;  // ICMT
    std::string software; // ISFT
};

// The song's title and artist, the first line of its message, and the tracker that made it
// "via" vorn as the software.
WaveTags waveTagsOf(const SongInfo& info);

struct WaveFile {
    int fd = -1;         // not owned: the target holds it
    bool stream = false; // cannot seek back to the header
    off_t headerAt = 0;  // where the header starts in a file that can seek
    std::uint64_t dataBytes = 0;
    std::string tagChunk; // the LIST chunk, the same in the header and its rewrite
    std::string pending; // bytes not yet taken by the file
    int error = 0;       // errno of the first failed write
};

enum class SendResult { sent, blocked, failed };

// Queues the header with the tags for fd; nothing is written until sendPending.
void startWaveFile(WaveFile& wave, int fd, bool stream, off_t headerAt, const WaveTags& tags);
// Queues the frames.
void appendFrames(WaveFile& wave, const float* samples, std::size_t frames);
// Writes what is queued. A file that does not take it (a stream whose reader is slow or
// stopped) is waited for at most wait, so that the keys are looked at again: blocked, with
// the rest still queued. failed with error set.
SendResult sendPending(WaveFile& wave, std::chrono::milliseconds wait);
// Writes the sizes into the header of a file that can seek; false with error set.
bool finishWaveFile(WaveFile& wave);

} // namespace player
