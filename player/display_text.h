#pragma once
// Names as vorn's messages and screen show them, so that no name can send a control
// sequence to the terminal.

#include <string>
#include <string_view>

namespace player {

// A host path as the messages show it: valid UTF-8 stays, control characters and bytes that
// are not UTF-8 become "?".
std::string displayHostText(std::string_view text);

// A DOS-side text (code page 437, as the loader's screen holds it) in UTF-8 glyphs.
std::string displayDosText(std::string_view text);

} // namespace player
