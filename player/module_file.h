#pragma once
// vorn's own look at a module file before any player gets it. Players exit with status
// 0 on files they cannot play, so vorn decides itself whether a file is a module, and
// reads its title and sample names for the messages it prints.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace player {

// Layout of the 31-sample module format, shared with the demo module writer.
inline constexpr std::size_t moduleTitleLength = 20;
inline constexpr std::size_t moduleSampleCount = 31;
inline constexpr std::size_t moduleSampleHeaderSize = 30; // name 22, length, tune, volume, loop
inline constexpr std::size_t moduleSampleNameLength = 22;
inline constexpr std::size_t moduleSongLengthOffset = 950;
inline constexpr std::size_t moduleOrderTableOffset = 952;
inline constexpr std::size_t moduleOrderCount = 128;
inline constexpr std::size_t moduleSignatureOffset = 1080;
inline constexpr std::size_t modulePatternOffset = 1084;
inline constexpr std::size_t moduleRowsPerPattern = 64;
inline constexpr std::size_t moduleCellSize = 4;

// Where a header's parts are. The old format has 15 sample headers and no signature; its
// patterns follow the order table directly and always have 4 channels.
struct ModuleLayout {
    std::size_t sampleCount = 0;
    std::size_t songLengthOffset = 0;
    std::size_t orderTableOffset = 0;
    std::size_t patternOffset = 0;
};

inline constexpr ModuleLayout signedModuleLayout{moduleSampleCount, moduleSongLengthOffset,
                                                 moduleOrderTableOffset, modulePatternOffset};
inline constexpr ModuleLayout oldModuleLayout{15, 470, 472, 600};

enum class ModuleCheck {
    recognised,
    tooShort,         // shorter than the header of a module
    unknownSignature, // no signature vorn knows at offset 1080, nor an old module's header
    badHeader,        // song length or order table out of range
    truncated,        // the file ends before its patterns and samples do
};

struct ModuleFile {
    ModuleCheck check = ModuleCheck::tooShort;
    // 31 or 15 when the file has the layout of a module, even a damaged one; 0 when it has
    // none, and then title and sampleNames stay empty rather than hold arbitrary bytes.
    std::size_t sampleCount = 0;
    std::string title;                    // printable, trailing blanks and zeros dropped
    std::vector<std::string> sampleNames; // the names that are not empty, in sample order
    std::string signature;                // the 4 signature bytes; empty for an old module
    int channels = 0;
    int songLength = 0;
    int patternCount = 0;
    std::size_t expectedSize = 0; // header, patterns and sample data together
    double playSeconds = 0;       // one pass through the song, 0 unless recognised
};

// Looks at the bytes of a file. Never fails: what it cannot accept is reported in check,
// with the title and sample names when the file has a module's layout.
ModuleFile readModule(std::string_view bytes);

// The time one pass through the song takes: rows at the speed (ticks per row) and tempo
// (ticks of 2.5/tempo seconds) in force, following position jumps, pattern breaks and
// pattern delays, and stopping where the song would start to repeat.
double playLengthSeconds(std::string_view bytes, const ModuleLayout& layout, int channels,
                         int songLength);

// What a user is told about the check, in lines that fit the screen (the last without an
// end): why the file was not accepted.
std::string describeCheck(const ModuleFile& module);

} // namespace player
