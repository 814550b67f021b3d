#pragma once
// Code page 437: every code 0-255 as its glyph in Unicode, and back.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The glyph of a code (0 as a blank, 1-31 and 127 as their pictures).
char32_t glyphOf(std::uint8_t code);
// The code whose glyph is c, if there is one.
std::optional<std::uint8_t> codeOf(char32_t c);

// A printable ASCII character that looks most like a code's glyph, for a terminal whose font
// lacks the glyph (box lines as | - = +, blocks and shades as #, letters without accents).
char asciiStandIn(std::uint8_t code);

void appendUtf8(std::string& out, char32_t c);

// The UTF-8 character at the start of bytes. length is 0 when bytes end inside a character
// that is well formed so far. A byte that starts no well-formed character (a stray
// continuation byte, an overlong form, a surrogate, beyond U+10FFFF) gives valid = false and
// length 1, so a caller can skip it and go on with the next byte.
struct Utf8Char {
    char32_t character = 0;
    std::size_t length = 0;
    bool valid = false;
};
Utf8Char decodeUtf8(std::string_view bytes);

} // namespace platform
