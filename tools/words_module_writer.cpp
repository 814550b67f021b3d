/*
 * Builds an Impulse Tracker file in memory whose content is text: a message and the names of
 * instruments and samples, with no sound data. wordsModuleBytes writes a fixed header and two
 * orders, reserves a table of offsets, then appends each block and records where it began. The
 * message goes last, and its length and position are written back into the header.
 */
#include "tools/words_module_writer.h"

#include <algorithm>
#include <cstdint>

namespace tools {

namespace {

constexpr std::size_t headerSize = 192;
constexpr std::size_t instrumentSize = 554;
constexpr std::size_t sampleSize = 80;
constexpr std::size_t nameSize = 26; // 25 characters and a 0

// Stores the low byte first, the reverse of putWord in the other writer: 8363 (0x20AB) in four
// bytes is AB 20 00 00. The bytes must already exist in out.
void putLittle(std::string& out, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xff);
}

// Cuts a name at 25 characters so that the field's last byte keeps its 0, and leaves the size of
// out unchanged.
void putName(std::string& out, std::size_t at, const std::string& name) {
    out.replace(at, std::min(name.size(), nameSize - 1), name, 0, nameSize - 1);
}

std::string instrument(const std::string& name) {
    std::string bytes(instrumentSize, '\0');
    bytes.replace(0, 4, "IMPI");
    bytes[0x18] = static_cast<char>(128); // global volume
    bytes[0x19] = 32;                     // centre, not used
    putName(bytes, 0x20, name);
    // The keyboard: every note plays itself with sample 1.
    for (std::size_t note = 0; note < 120; ++note) {
        bytes[0x40 + 2 * note] = static_cast<char>(note);
        bytes[0x41 + 2 * note] = 1;
    }
    return bytes;
}

std::string sample(const std::string& name) {
    std::string bytes(sampleSize, '\0');
    bytes.replace(0, 4, "IMPS");
    bytes[0x11] = 64; // global volume
    bytes[0x13] = 64; // volume
    putName(bytes, 0x14, name);
    putLittle(bytes, 0x3c, 8363, 4); // C-5 speed; no data
    return bytes;
}

} // namespace

std::string wordsModuleBytes(const ModuleWords& words) {
    const auto instruments = static_cast<std::uint32_t>(words.instrumentNames.size());
    const auto samples = static_cast<std::uint32_t>(words.sampleNames.size());
    constexpr std::uint32_t orders = 2; // pattern 0, then the end
    std::string out(headerSize, '\0');
    out.replace(0, 4, "IMPM");
    putName(out, 4, "words");
    putLittle(out, 0x1e, 0x1004, 2); // row highlights
    putLittle(out, 0x20, orders, 2);
    putLittle(out, 0x22, instruments, 2);
    putLittle(out, 0x24, samples, 2);
    putLittle(out, 0x26, 1, 2);      // one pattern, empty: its offset 0
    putLittle(out, 0x28, 0x0214, 2); // made with and for version 2.14
    putLittle(out, 0x2a, 0x0214, 2);
    putLittle(out, 0x2c, 1 | 4 | 8, 2); // stereo, instruments, linear slides
    putLittle(out, 0x2e, 1, 2);         // a message
    out[0x30] = static_cast<char>(128);
    out[0x31] = 48;
    out[0x32] = 6;
    out[0x33] = 125;
    out[0x34] = static_cast<char>(128);
    for (std::size_t channel = 0; channel < 64; ++channel) {
        out[0x40 + channel] = static_cast<char>(channel < 4 ? 32 : 32 + 128); // the rest off
        out[0x80 + channel] = 64;
    }
    out += '\0';
    out += static_cast<char>(255);
    const std::size_t offsets = out.size();
    // The table needs its full size before the first block is appended, as the offsets count from
    // the start of the file. With one instrument and one sample it spans 194 to 206, so the
    // instrument starts at 206 and the sample at 760. The last entry stays 0 for the empty
    // pattern.
    out.resize(offsets + 4 * (instruments + samples + 1), '\0');
    for (std::uint32_t i = 0; i < instruments; ++i) {
        // The offset is the size of out before the append, so these two lines cannot change
        // places.
        putLittle(out, offsets + 4 * i, static_cast<std::uint32_t>(out.size()), 4);
        out += instrument(words.instrumentNames[i]);
    }
    for (std::uint32_t i = 0; i < samples; ++i) {
        putLittle(out, offsets + 4 * (instruments + i), static_cast<std::uint32_t>(out.size()), 4);
        out += sample(words.sampleNames[i]);
    }
    // The message's lines end in a carriage return, the whole in a 0.
    std::string message = words.message;
    for (char& c : message)
        if (c == '\n') c = '\r';
    // The length counts the closing 0, so an empty message has length 1. The field has 16 bits.
    putLittle(out, 0x36, static_cast<std::uint32_t>(message.size() + 1), 2);
    putLittle(out, 0x38, static_cast<std::uint32_t>(out.size()), 4);
    out += message;
    out += '\0';
    return out;
}

} // namespace tools
