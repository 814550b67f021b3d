#pragma once
// A WAV file of 32-bit float stereo at the player's rate, written as the song is rendered;
// its sizes are filled in when it is finished.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace player {

struct WaveFile {
    std::FILE* file = nullptr;
    std::uint64_t dataBytes = 0;
    int error = 0; // errno of the first failed open or write

    WaveFile() = default;
    WaveFile(const WaveFile&) = delete;
    WaveFile& operator=(const WaveFile&) = delete;
    ~WaveFile(); // closes, unfinished, when finishWaveFile was not reached
};

// Creates or replaces the file and writes the header; false with error set.
bool createWaveFile(WaveFile& wave, const std::string& path);
bool appendFrames(WaveFile& wave, const float* samples, std::size_t frames);
// Writes the sizes into the header and closes the file; false with error set.
bool finishWaveFile(WaveFile& wave);

} // namespace player
