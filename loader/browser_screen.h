#pragma once
// The browser screen: the listing of the module files, its layout read back from the screen,
// the highlight, and the help text.

#include "loader/browser_state.h"

#include <string_view>

namespace console {
struct TextConsole;
}

namespace loader {

// Redraws the whole screen, with the page of the listing that the state names (the last
// one, should there be fewer now), and resets the screen fields of the state.
void drawBrowserScreen(console::TextConsole& console, BrowserState& state, std::string_view modPath,
                       const ColourTable& colourA, const ColourTable& colourB);

// Reads the 12 cells at the highlight into nameBuffer, redraws them highlighted and parks
// the cursor.
void highlightEntry(console::TextConsole& console, BrowserState& state, const ColourTable& colourA);

} // namespace loader
