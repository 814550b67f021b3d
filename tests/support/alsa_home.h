#pragma once
// The sound side of vorn's tests: a HOME whose .asoundrc routes ALSA's "default" device to
// the "file" plugin over "null" (every sample vorn plays lands in a file, through the real
// library), or to a card that does not exist; the samples of a float WAV file; and the
// render of openmpt123, an independent program on the same decoder, to compare with.

#include "tests/support/browser_session.h"
#include "tests/support/files.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace testing_support {

// Writes home/.asoundrc: "default" writes its raw samples to pcmFile.
inline void routeSoundToFile(const std::filesystem::path& home,
                             const std::filesystem::path& pcmFile) {
    writeBytes(home / ".asoundrc", "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"" +
                                       pcmFile.string() + "\"\n  format \"raw\"\n}\n");
}

// Writes home/.asoundrc: "default" is a sound card that is not there.
inline void routeSoundToMissingCard(const std::filesystem::path& home) {
    writeBytes(home / ".asoundrc", "pcm.!default {\n  type hw\n  card 31\n}\n");
}

inline std::uint32_t littleEndian(std::string_view bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

struct WaveData {
    int format = 0; // 1 integer PCM, 3 float
    int channels = 0;
    std::uint32_t rate = 0;
    int bits = 0;
    std::string samples; // the data chunk's bytes
};

// The format and samples of a WAV file; nothing when it is not one.
inline std::optional<WaveData> readWave(std::string_view bytes) {
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE")
        return std::nullopt;
    WaveData wave;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string_view id = bytes.substr(at, 4);
        const std::size_t size = littleEndian(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        if (id == "fmt " && body + 16 <= bytes.size()) {
            wave.format = static_cast<int>(littleEndian(bytes, body, 2));
            wave.channels = static_cast<int>(littleEndian(bytes, body + 2, 2));
            wave.rate = littleEndian(bytes, body + 4, 4);
            wave.bits = static_cast<int>(littleEndian(bytes, body + 14, 2));
        } else if (id == "data" && wave.rate != 0) {
            wave.samples = std::string(bytes.substr(body, std::min(size, bytes.size() - body)));
            return wave;
        }
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

inline bool openmpt123Installed() {
    return std::system("openmpt123 --short-version >/dev/null 2>&1") == 0;
}

// What openmpt123 renders for the module with its defaults (48 kHz stereo float, the
// library's render settings, every subsong), written to a copy of the module in folder;
// options are more of openmpt123's, such as "--subsong 0".
inline std::optional<WaveData> openmpt123Render(const std::filesystem::path& module,
                                                const std::filesystem::path& folder,
                                                const std::string& options = "") {
    const std::filesystem::path copy = folder / "render.mod";
    std::filesystem::copy_file(module, copy, std::filesystem::copy_options::overwrite_existing);
    const std::string command = "timeout 60 openmpt123 --quiet --render --force --samplerate 48000 "
                                "--channels 2 --float " + options + " '" + copy.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    return readWave(fileBytes(copy.string() + ".wav"));
}

} // namespace testing_support
