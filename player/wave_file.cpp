#include "player/wave_file.h"

#include "player/song.h"

#include <cerrno>
#include <string_view>

namespace player {

namespace {

constexpr std::uint16_t floatFormat = 3; // WAVE_FORMAT_IEEE_FLOAT
constexpr std::uint16_t bitsPerSample = 32;
constexpr std::uint32_t frameBytes = outputChannels * bitsPerSample / 8;
// RIFF, fmt (with its empty extension, as float formats must have), fact, data.
constexpr std::uint32_t headerBytes = 12 + 26 + 12 + 8;

// Lowest byte first: 18 in 4 bytes becomes 12 00 00 00 in hexadecimal. Bits above the given width
// are dropped.
void putLittle(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
}

std::string header(std::uint64_t dataBytes) {
    // A song longer than the format can count (6 hours) keeps the largest size it can hold.
    const std::uint64_t data = std::min<std::uint64_t>(dataBytes, 0xFFFFFFFFu - headerBytes);
    std::string out = "RIFF";
    putLittle(out, headerBytes - 8 + data, 4);
    out += "WAVEfmt ";
    putLittle(out, 18, 4);
    putLittle(out, floatFormat, 2);
    putLittle(out, outputChannels, 2);
    putLittle(out, sampleRate, 4);
    putLittle(out, std::uint64_t{sampleRate} * frameBytes, 4);
    putLittle(out, frameBytes, 2);
    putLittle(out, bitsPerSample, 2);
    putLittle(out, 0, 2);
    out += "fact";
    putLittle(out, 4, 4);
    putLittle(out, data / frameBytes, 4);
    out += "data";
    putLittle(out, data, 4);
    return out;
}

bool put(WaveFile& wave, std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), wave.file) == bytes.size()) return true;
    wave.error = errno != 0 ? errno : EIO;
    return false;
}

} // namespace

WaveFile::~WaveFile() {
    if (file) std::fclose(file);
}

bool createWaveFile(WaveFile& wave, const std::string& path) {
    wave.file = std::fopen(path.c_str(), "wb");
    if (!wave.file) {
        wave.error = errno;
        return false;
    }
    return put(wave, header(0));
}

bool appendFrames(WaveFile& wave, const float* samples, std::size_t frames) {
    // The samples are written as they are in memory, which is little-endian float here.
    const std::size_t bytes = frames * frameBytes;
    wave.dataBytes += bytes;
    return put(wave, std::string_view(reinterpret_cast<const char*>(samples), bytes));
}

bool finishWaveFile(WaveFile& wave) {
    bool done = std::fseek(wave.file, 0, SEEK_SET) == 0 && put(wave, header(wave.dataBytes));
    if (!done && wave.error == 0) wave.error = errno;
    std::FILE* file = wave.file;
    wave.file = nullptr;
    if (std::fclose(file) != 0 && done) {
        wave.error = errno;
        done = false;
    }
    return done;
}

} // namespace player
