#pragma once
// Which code page 437 glyphs the Linux console's font can show. The console draws a character
// that its font's Unicode map lacks as a replacement mark; the renderer sends those codes as
// ASCII stand-ins instead (code_page_437.h).

#include <bitset>
#include <cstdint>
#include <vector>

namespace platform {

using MissingGlyphs = std::bitset<256>;

// The codes whose glyph is none of the characters the font maps (ASCII and the blanks count
// as always there).
MissingGlyphs glyphsMissingFrom(const std::vector<char32_t>& fontCharacters);

// What a terminal lacking those glyphs is sent for a code: its glyph, or its ASCII stand-in.
char32_t glyphShown(std::uint8_t code, const MissingGlyphs& missing);

// Of the font of the virtual console on fd, as its Unicode map says; none when fd is not a
// virtual console or the map cannot be read.
MissingGlyphs glyphsMissingOnConsole(int fd);

} // namespace platform
