/*
 * Reads a module's header from bytes in memory, checks that the patterns and samples it announces
 * are there, and works out how long the song plays. readModule fills its result stepwise and
 * returns at the first check that fails, so later fields keep their initial values. The play
 * length comes last because it reads pattern cells by computed offsets and relies on the size and
 * order checks before it.
 */
#include "bridge/module_file.h"

#include <algorithm>
#include <bitset>

namespace bridge {

namespace {

int byteAt(std::string_view bytes, std::size_t offset) {
    // Where char is signed, bytes from 0x80 up would turn negative without this cast.
    return static_cast<unsigned char>(bytes[offset]);
}

// Header texts are zero-padded and may hold anything; messages get printable ASCII only.
std::string printableText(std::string_view raw) {
    std::string text;
    for (char c : raw) {
        auto code = static_cast<unsigned char>(c);
        text += code == 0 ? ' ' : (code >= 32 && code < 127 ? c : '?');
    }
    auto first = text.find_first_not_of(' ');
    // Text of blanks or zeros only becomes empty, which readModule uses to leave out unnamed
    // samples.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The channel count a signature stands for, 0 for a signature the bridge does not know.
int channelsOf(std::string_view s) {
    if (s == "M.K." || s == "M!K!" || s == "M&K!" || s == "N.T." || s == "FLT4") return 4;
    if (s == "FLT8" || s == "CD81" || s == "OKTA" || s == "OCTA") return 8;
    if (isDigit(s[0]) && s.substr(1) == "CHN" && s[0] >= '2') return s[0] - '0';
    if (isDigit(s[0]) && isDigit(s[1]) && s.substr(2) == "CH") {
        // "16CH" gives 16, while "08CH" gives 8 and is refused as below 10.
        int n = (s[0] - '0') * 10 + (s[1] - '0');
        return n >= 10 && n <= 32 ? n : 0;
    }
    if (s.substr(0, 3) == "TDZ" && s[3] >= '1' && s[3] <= '3') return s[3] - '0';
    return 0;
}

std::size_t sampleDataSize(std::string_view bytes) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < moduleSampleCount; ++i) {
        std::size_t at = moduleTitleLength + i * moduleSampleHeaderSize + moduleSampleNameLength;
        // Sample lengths are big-endian counts of two-byte words: bytes 0x12 0x34 mean 4660 words,
        // so 9320 bytes.
        total += 2 * static_cast<std::size_t>(byteAt(bytes, at) * 256 + byteAt(bytes, at + 1));
    }
    return total;
}

} // namespace

ModuleFile readModule(std::string_view bytes) {
    ModuleFile module;
    module.title = printableText(bytes.substr(0, std::min(bytes.size(), moduleTitleLength)));
    for (std::size_t i = 0; i < moduleSampleCount; ++i) {
        std::size_t at = moduleTitleLength + i * moduleSampleHeaderSize;
        // Names are collected before the size check, so even a file cut off inside its header
        // shows those it still holds.
        if (at >= bytes.size()) break;
        std::string name = printableText(bytes.substr(at, moduleSampleNameLength));
        if (!name.empty()) module.sampleNames.push_back(name);
    }
    if (bytes.size() < modulePatternOffset) return module;

    module.signature = printableText(bytes.substr(moduleSignatureOffset, 4));
    module.channels = channelsOf(bytes.substr(moduleSignatureOffset, 4));
    if (module.channels == 0) {
        module.check = ModuleCheck::unknownSignature;
        return module;
    }
    module.songLength = byteAt(bytes, moduleSongLengthOffset);
    int highest = -1;
    bool ordersValid = module.songLength >= 1 && module.songLength <= 128;
    // The whole table counts towards the highest pattern, including entries behind the song's end:
    // length 2 with the table 0, 1, 5 and then zeros still makes 6 patterns. Entries from 128 up
    // spoil the header only inside the song.
    for (std::size_t i = 0; i < moduleOrderCount; ++i) {
        int pattern = byteAt(bytes, moduleOrderTableOffset + i);
        if (pattern < 128)
            highest = std::max(highest, pattern);
        else if (static_cast<int>(i) < module.songLength)
            ordersValid = false;
    }
    if (!ordersValid) {
        module.check = ModuleCheck::badHeader;
        return module;
    }
    module.patternCount = highest + 1;
    std::size_t patternBytes = static_cast<std::size_t>(module.patternCount) *
                               moduleRowsPerPattern * module.channels * moduleCellSize;
    module.expectedSize = modulePatternOffset + patternBytes + sampleDataSize(bytes);
    // A longer file passes; only missing bytes count as truncation.
    if (bytes.size() < module.expectedSize) {
        module.check = ModuleCheck::truncated;
        return module;
    }
    module.check = ModuleCheck::recognised;
    module.playSeconds = playLengthSeconds(bytes, module.channels, module.songLength);
    return module;
}

double playLengthSeconds(std::string_view bytes, int channels, int songLength) {
    const std::size_t rowSize = static_cast<std::size_t>(channels) * moduleCellSize;
    const int rows = static_cast<int>(moduleRowsPerPattern);
    // Marks each order and row already played. Reaching one again ends the walk, so a song that
    // loops back is measured once and the loop terminates.
    std::bitset<moduleOrderCount * moduleRowsPerPattern> visited;
    int speed = 6;
    int tempo = 125;
    int order = 0;
    int row = 0;
    double seconds = 0;
    while (order >= 0 && order < songLength && !visited[order * rows + row]) {
        visited[order * rows + row] = true;
        std::size_t at = modulePatternOffset +
                         (static_cast<std::size_t>(byteAt(bytes, moduleOrderTableOffset + order)) *
                              moduleRowsPerPattern +
                          row) *
                             rowSize;
        int jumpOrder = -1;
        int breakRow = -1;
        int delayRows = 0;
        bool stop = false;
        for (int channel = 0; channel < channels; ++channel) {
            std::size_t cell = at + static_cast<std::size_t>(channel) * moduleCellSize;
            int effect = byteAt(bytes, cell + 2) & 0x0F;
            int parameter = byteAt(bytes, cell + 3);
            // Parameters 1 to 31 set the ticks per row, 32 and up the tempo, and 0 ends the song
            // after this row.
            if (effect == 0x0F) {
                if (parameter == 0)
                    stop = true;
                else if (parameter < 0x20)
                    speed = parameter;
                else
                    tempo = parameter;
            } else if (effect == 0x0B) {
                // A jump to an order at or behind the song length ends the walk at the loop
                // condition.
                jumpOrder = parameter;
            } else if (effect == 0x0D) {
                // The two nibbles are decimal digits: 0x32 means row 32, not 50.
                breakRow = (parameter >> 4) * 10 + (parameter & 0x0F);
                if (breakRow >= rows) breakRow = 0;
            } else if (effect == 0x0E && (parameter >> 4) == 0x0E) {
                delayRows = parameter & 0x0F;
            }
        }
        // Added after all channels are read, so a speed or tempo change already counts for its own
        // row, and a stopping row is still included. Speed 6 at tempo 125 gives 6 * 2.5 / 125 =
        // 0.12 seconds; a delay of 3 makes it 0.48.
        seconds += speed * (1 + delayRows) * 2.5 / tempo;
        if (stop) break;
        if (jumpOrder >= 0 || breakRow >= 0) {
            // When one row holds both a jump and a break, the jump picks the order and the break
            // the row, whichever channels they stand in.
            order = jumpOrder >= 0 ? jumpOrder : order + 1;
            row = std::max(breakRow, 0);
        } else if (++row == rows) {
            row = 0;
            ++order;
        }
    }
    return seconds;
}

std::string describeCheck(const ModuleFile& module) {
    switch (module.check) {
    case ModuleCheck::recognised:
        return "It is a " + std::to_string(module.channels) + "-channel module (" +
               module.signature + ").";
    case ModuleCheck::tooShort:
        return "It is too short to be a module.";
    case ModuleCheck::unknownSignature:
        return "It has no module signature (such as M.K., FLT4 or 8CHN) at byte 1080.";
    case ModuleCheck::badHeader:
        return "Its song length or order table is out of range.";
    case ModuleCheck::truncated:
        return "It is cut off: its patterns and samples need " +
               std::to_string(module.expectedSize) + " bytes.";
    }
    return {};
}

} // namespace bridge
