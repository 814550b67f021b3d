/*
 * Works out which code page 437 glyphs a Linux console font lacks and picks what to send for each
 * code. glyphsMissingOnConsole reads the font's Unicode map and hands its characters to
 * glyphsMissingFrom; the resulting bit set, indexed by code, is what glyphShown consults.
 */
#include "platform/terminal/console_font.h"

#include "platform/terminal/code_page_437.h"

#include <algorithm>
#include <cstdint>
#include <linux/kd.h>
#include <sys/ioctl.h>

namespace platform {

MissingGlyphs glyphsMissingFrom(const std::vector<char32_t>& fontCharacters) {
    std::vector<char32_t> mapped = fontCharacters;
    std::sort(mapped.begin(), mapped.end());
    MissingGlyphs missing;
    for (int code = 0; code < 256; ++code) {
        const char32_t glyph = glyphOf(static_cast<std::uint8_t>(code));
        // Skipped codes keep their bit clear, so they are never replaced.
        if (glyph < 0x80 || glyph == 0xA0) continue;
        missing[static_cast<std::size_t>(code)] =
            !std::binary_search(mapped.begin(), mapped.end(), glyph);
    }
    return missing;
}

char32_t glyphShown(std::uint8_t code, const MissingGlyphs& missing) {
    return missing[code] ? static_cast<char32_t>(asciiStandIn(code)) : glyphOf(code);
}

MissingGlyphs glyphsMissingOnConsole(int fd) {
    int keyboardType = 0;
    if (::ioctl(fd, KDGKBTYPE, &keyboardType) != 0) return {};
    // Asked with no room first, the console says how many entries its map has.
    unimapdesc map{0, nullptr};
    // This call is expected to fail for lack of room; only a failure that leaves the count at zero
    // means there is no map to read.
    if (::ioctl(fd, GIO_UNIMAP, &map) != 0 && map.entry_ct == 0) return {};
    std::vector<unipair> entries(map.entry_ct);
    map.entries = entries.data();
    if (::ioctl(fd, GIO_UNIMAP, &map) != 0) return {};
    std::vector<char32_t> characters;
    for (std::size_t i = 0; i < map.entry_ct && i < entries.size(); ++i)
        characters.push_back(entries[i].unicode);
    // An empty map would mark every glyph beyond ASCII as missing, so it counts as nothing known.
    return characters.empty() ? MissingGlyphs{} : glyphsMissingFrom(characters);
}

} // namespace platform
