#include "platform/terminal/code_page_437.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace platform {
namespace {

// Codes 0-31: the pictures the PC shows for control codes (0 is a blank).
constexpr char32_t controlPictures[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, // 0-7
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C, // 8-15
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, // 16-23
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, // 24-31
};

// Codes 128-255.
constexpr char32_t upperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 128-135
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 136-143
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 144-151
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, // 152-159
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // 160-167
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // 168-175
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // 176-183
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // 184-191
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // 192-199
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // 200-207
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // 208-215
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // 216-223
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // 224-231
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // 232-239
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // 240-247
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, // 248-255
};

constexpr char32_t house = 0x2302; // code 127

// The ASCII stand-ins of codes 0-31 and 128-255, in the order of the glyphs above.
constexpr std::string_view controlStandIns = " oo++++*#o#mfdd*><|!PS_|^v><L-^v";
constexpr std::string_view upperStandIns = "CueaaaaceeeiiiAA"
                                           "EaAooouuyOUcLYPf"
                                           "aiounNao?--24!<>"
                                           "###|++++++|+++++"
                                           "++++-++++++++=++"
                                           "+++++++++++#####"
                                           "aBGpSsutFOOd8fen"
                                           "=+><()/~o..vn2# ";
// asciiStandIn indexes both strings without a bounds check, so a character lost or added while
// editing them has to stop the build.
static_assert(controlStandIns.size() == 32 && upperStandIns.size() == 128);

constexpr std::array<char32_t, 256> glyphs = [] {
    std::array<char32_t, 256> table{};
    for (std::size_t code = 0; code < 256; ++code) {
        if (code < 32)
            table[code] = controlPictures[code];
        else if (code < 127)
            table[code] = static_cast<char32_t>(code);
        else if (code == 127)
            table[code] = house;
        else
            table[code] = upperHalf[code - 128];
    }
    return table;
}();

using GlyphCode = std::pair<char32_t, std::uint8_t>;

// Codes 1-255 ordered by glyph, for a binary search. Code 0 is left out: its blank belongs
// to code 32.
constexpr std::array<GlyphCode, 255> codesByGlyph = [] {
    std::array<GlyphCode, 255> table{};
    for (std::size_t code = 1; code < 256; ++code)
        table[code - 1] = {glyphs[code], static_cast<std::uint8_t>(code)};
    // Pairs compare by glyph first, which is the order that lower_bound in codeOf relies on.
    std::sort(table.begin(), table.end());
    return table;
}();

constexpr bool isScalarValue(char32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

} // namespace

char32_t glyphOf(std::uint8_t code) {
    return glyphs[code];
}

// Printable ASCII maps to itself without a search. U+007F and the characters below U+0020 find
// nothing, because codes 127 and 1-31 are stored under their pictures; U+00E9 gives 130.
std::optional<std::uint8_t> codeOf(char32_t c) {
    if (c >= 32 && c < 127) return static_cast<std::uint8_t>(c);
    const auto found = std::lower_bound(
        codesByGlyph.begin(), codesByGlyph.end(), c,
        [](const GlyphCode& entry, char32_t glyph) { return entry.first < glyph; });
    // lower_bound stops at the first glyph not below c, which may be a larger one or the end.
    if (found == codesByGlyph.end() || found->first != c) return std::nullopt;
    return found->second;
}

char asciiStandIn(std::uint8_t code) {
    if (code < 32) return controlStandIns[code];
    if (code < 127) return static_cast<char>(code);
    if (code == 127) return '^';
    // Code 196, the horizontal box line, is at index 68 and gives '-'.
    return upperStandIns[code - 128u];
}

// Surrogates and values above U+10FFFF are replaced by U+FFFD, so what is appended is always
// well-formed UTF-8.
void appendUtf8(std::string& out, char32_t c) {
    if (!isScalarValue(c)) c = 0xFFFD;
    const auto byte = [&out](char32_t value) { out.push_back(static_cast<char>(value)); };
    if (c < 0x80) {
        byte(c);
    } else if (c < 0x800) {
        byte(0xC0 | (c >> 6));
        byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+2500 becomes E2 94 80: the top four bits go into the lead byte, then six bits into
        // each byte that follows.
        byte(0xE0 | (c >> 12));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    } else {
        byte(0xF0 | (c >> 18));
        byte(0x80 | ((c >> 12) & 0x3F));
        byte(0x80 | ((c >> 6) & 0x3F));
        byte(0x80 | (c & 0x3F));
    }
}

Utf8Char decodeUtf8(std::string_view bytes) {
    if (bytes.empty()) return {};
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return {lead, 1, true};

    // The lead byte fixes the length and the range of the second byte; checking that range
    // rules out overlong forms, surrogates and values beyond U+10FFFF.
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 are left out because as leads they could spell only values below 0x80, which take
    // one byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 with a second byte below A0 would spell a value below U+0800, which fits in two
        // bytes.
        if (lead == 0xE0) low = 0xA0;
        // ED A0 would begin U+D800, the first surrogate.
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {0, 1, false};
    }

    // The shift leaves the lead's payload bits: 0x1F, 0x0F or 0x07 for length 2, 3 or 4. C3 A9
    // starts with 3, and the loop makes it (3 << 6) | 0x29 = 0xE9.
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        // The bytes present are checked before the end is reported, so E0 80 is rejected at once,
        // while E2 94 asks for more.
        if (i == bytes.size()) return {};
        const auto next = static_cast<unsigned char>(bytes[i]);
        const unsigned char min = i == 1 ? low : 0x80;
        const unsigned char max = i == 1 ? high : 0xBF;
        // Only the lead is given up, even when a later byte is the bad one, since that byte may
        // itself start a character.
        if (next < min || next > max) return {0, 1, false};
        c = (c << 6) | (next & 0x3F);
    }
    return {c, length, true};
}

} // namespace platform
