#include "player/module_file.h"

#include <algorithm>
#include <bitset>
#include <utility>

namespace player {

namespace {

constexpr int oldModuleChannels = 4;

int byteAt(std::string_view bytes, std::size_t offset) {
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
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The channel count a signature stands for, 0 for a signature vorn does not know.
int channelsOf(std::string_view s) {
    if (s == "M.K." || s == "M!K!" || s == "M&K!" || s == "N.T." || s == "FLT4") return 4;
    if (s == "FLT8" || s == "CD81" || s == "OKTA" || s == "OCTA") return 8;
    if (isDigit(s[0]) && s.substr(1) == "CHN" && s[0] >= '2') return s[0] - '0';
    if (isDigit(s[0]) && isDigit(s[1]) && s.substr(2) == "CH") {
        int n = (s[0] - '0') * 10 + (s[1] - '0');
        return n >= 10 && n <= 32 ? n : 0;
    }
    if (s.substr(0, 3) == "TDZ" && s[3] >= '1' && s[3] <= '3') return s[3] - '0';
    return 0;
}

std::size_t sampleDataSize(std::string_view bytes, const ModuleLayout& layout) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < layout.sampleCount; ++i) {
        std::size_t at = moduleTitleLength + i * moduleSampleHeaderSize + moduleSampleNameLength;
        total += 2 * static_cast<std::size_t>(byteAt(bytes, at) * 256 + byteAt(bytes, at + 1));
    }
    return total;
}

std::size_t patternSize(int channels) {
    return moduleRowsPerPattern * static_cast<std::size_t>(channels) * moduleCellSize;
}

// The patterns the order table uses, highest plus one; 0 for a song length out of 1 to 128
// or a pattern number of 128 and more within the song. Entries behind the song count too
// when they are valid, as players store every pattern up to the highest of them.
int patternsUsed(std::string_view bytes, const ModuleLayout& layout) {
    const int songLength = byteAt(bytes, layout.songLengthOffset);
    if (songLength < 1 || songLength > static_cast<int>(moduleOrderCount)) return 0;
    int highest = -1;
    for (std::size_t i = 0; i < moduleOrderCount; ++i) {
        int pattern = byteAt(bytes, layout.orderTableOffset + i);
        if (pattern < 128)
            highest = std::max(highest, pattern);
        else if (static_cast<int>(i) < songLength)
            return 0;
    }
    return highest + 1;
}

bool isTextByte(char c) {
    auto code = static_cast<unsigned char>(c);
    return code == 0 || (code >= 32 && code < 127);
}

// Old modules carry no signature, so the whole header has to look like one: texts of
// printable characters padded with zeros, sample lengths (in words) of at most 64 KiB,
// volumes up to 64, finetunes up to 15, a valid song, and the file holding its patterns.
// Text has line ends within the names or letters where a finetune belongs, and random
// bytes fail the texts alone.
bool isOldModule(std::string_view bytes) {
    const ModuleLayout& layout = oldModuleLayout;
    if (bytes.size() < layout.patternOffset) return false;
    const auto title = bytes.substr(0, moduleTitleLength);
    if (!std::all_of(title.begin(), title.end(), isTextByte)) return false;
    for (std::size_t i = 0; i < layout.sampleCount; ++i) {
        const std::size_t at = moduleTitleLength + i * moduleSampleHeaderSize;
        const auto name = bytes.substr(at, moduleSampleNameLength);
        const std::size_t fields = at + moduleSampleNameLength;
        if (!std::all_of(name.begin(), name.end(), isTextByte) ||
            byteAt(bytes, fields) * 256 + byteAt(bytes, fields + 1) > 32768 ||
            byteAt(bytes, fields + 2) > 15 || byteAt(bytes, fields + 3) > 64)
            return false;
    }
    const int patterns = patternsUsed(bytes, layout);
    const std::size_t patternEnd =
        layout.patternOffset + static_cast<std::size_t>(patterns) * patternSize(oldModuleChannels);
    if (patterns == 0 || bytes.size() < patternEnd) return false;
    // With 15 samples a cell's first byte holds only the top of a 12-bit period. A newer
    // module of a kind not known here, whose first 15 sample headers pass the tests above,
    // has its sample headers and signature (letters) where this finds pattern cells.
    for (std::size_t cell = layout.patternOffset; cell < patternEnd; cell += moduleCellSize)
        if (byteAt(bytes, cell) > 0x0F) return false;
    return true;
}

// The header's texts, song and sizes, once the layout is known.
ModuleFile readLayout(std::string_view bytes, const ModuleLayout& layout, ModuleFile module) {
    module.sampleCount = layout.sampleCount;
    module.title = printableText(bytes.substr(0, moduleTitleLength));
    for (std::size_t i = 0; i < layout.sampleCount; ++i) {
        std::size_t at = moduleTitleLength + i * moduleSampleHeaderSize;
        std::string name = printableText(bytes.substr(at, moduleSampleNameLength));
        if (!name.empty()) module.sampleNames.push_back(name);
    }
    module.songLength = byteAt(bytes, layout.songLengthOffset);
    module.patternCount = patternsUsed(bytes, layout);
    if (module.patternCount == 0) {
        module.check = ModuleCheck::badHeader;
        return module;
    }
    module.expectedSize =
        layout.patternOffset +
        static_cast<std::size_t>(module.patternCount) * patternSize(module.channels) +
        sampleDataSize(bytes, layout);
    if (bytes.size() < module.expectedSize) {
        module.check = ModuleCheck::truncated;
        return module;
    }
    module.check = ModuleCheck::recognised;
    module.playSeconds = playLengthSeconds(bytes, layout, module.channels, module.songLength);
    return module;
}

} // namespace

ModuleFile readModule(std::string_view bytes) {
    ModuleFile module;
    if (bytes.size() >= modulePatternOffset) {
        const auto signature = bytes.substr(moduleSignatureOffset, 4);
        module.channels = channelsOf(signature);
        if (module.channels > 0) {
            module.signature = signature;
            return readLayout(bytes, signedModuleLayout, std::move(module));
        }
    }
    if (isOldModule(bytes)) {
        module.channels = oldModuleChannels;
        return readLayout(bytes, oldModuleLayout, std::move(module));
    }
    module.check =
        bytes.size() < modulePatternOffset ? ModuleCheck::tooShort : ModuleCheck::unknownSignature;
    return module;
}

double playLengthSeconds(std::string_view bytes, const ModuleLayout& layout, int channels,
                         int songLength) {
    const std::size_t rowSize = static_cast<std::size_t>(channels) * moduleCellSize;
    const int rows = static_cast<int>(moduleRowsPerPattern);
    std::bitset<moduleOrderCount * moduleRowsPerPattern> visited;
    int speed = 6;
    int tempo = 125;
    int order = 0;
    int row = 0;
    double seconds = 0;
    while (order >= 0 && order < songLength && !visited[order * rows + row]) {
        visited[order * rows + row] = true;
        std::size_t at = layout.patternOffset +
                         (static_cast<std::size_t>(byteAt(bytes, layout.orderTableOffset + order)) *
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
            if (effect == 0x0F) {
                // The old 15-sample trackers knew no tempo: players ignore F20-FF there.
                if (parameter == 0)
                    stop = true;
                else if (parameter < 0x20)
                    speed = parameter;
                else if (layout.sampleCount != oldModuleLayout.sampleCount)
                    tempo = parameter;
            } else if (effect == 0x0B) {
                jumpOrder = parameter;
            } else if (effect == 0x0D) {
                breakRow = (parameter >> 4) * 10 + (parameter & 0x0F);
                if (breakRow >= rows) breakRow = 0;
            } else if (effect == 0x0E && (parameter >> 4) == 0x0E) {
                delayRows = parameter & 0x0F;
            }
        }
        seconds += speed * (1 + delayRows) * 2.5 / tempo;
        if (stop) break;
        if (jumpOrder >= 0 || breakRow >= 0) {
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
        if (module.signature.empty()) return "It is an old 4-channel module with 15 samples.";
        return "It is a " + std::to_string(module.channels) + "-channel module (" +
               module.signature + ").";
    case ModuleCheck::tooShort:
        return "It is too short to be a module.";
    case ModuleCheck::unknownSignature:
        return "It has no module signature (such as M.K. or 8CHN) at byte 1080, nor the\n"
               "header of an old 15-sample module.";
    case ModuleCheck::badHeader:
        return "Its song length or order table is out of range.";
    case ModuleCheck::truncated:
        return "It is cut off: its patterns and samples need " +
               std::to_string(module.expectedSize) + " bytes.";
    }
    return {};
}

} // namespace player
