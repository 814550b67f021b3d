/*
 * Makes host paths and code page 437 text printable as UTF-8: one function checks each decoded
 * character, the other maps each byte to a glyph.
 */
#include "player/display_text.h"

#include "platform/terminal/code_page_437.h"

namespace player {

std::string displayHostText(std::string_view text) {
    std::string shown;
    std::size_t at = 0;
    while (at < text.size()) {
        const platform::Utf8Char c = platform::decodeUtf8(text.substr(at));
        const char32_t code = c.character;
        const bool valid = c.valid && c.length > 0 && code >= 0x20 && code != 0x7F &&
                           !(code >= 0x80 && code < 0xA0);
        if (valid) {
            shown.append(text.substr(at, c.length));
            at += c.length;
        } else {
            shown += '?';
            // Skips a single byte even when a longer character was refused, so U+009B, the bytes
            // C2 9B, becomes two question marks.
            ++at;
        }
    }
    return shown;
}

std::string displayDosText(std::string_view text) {
    std::string shown;
    for (char c : text)
        platform::appendUtf8(shown, platform::glyphOf(static_cast<std::uint8_t>(c)));
    return shown;
}

} // namespace player
