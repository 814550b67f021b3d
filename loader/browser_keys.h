#pragma once
// The browser's key loop: Esc ends the program, Enter plays the highlighted file, the arrow
// keys move the highlight within the listing.

#include "loader/browser_state.h"

#include <string_view>

namespace console {
struct TextConsole;
}

namespace loader {

// Returns after the player has run; ends the program on Esc.
void browserKeyLoop(console::TextConsole& console, BrowserState& state, std::string_view modPath,
                    std::string_view playerPath, const ColourTable& colourA);

// Runs the player on the highlighted file when the key was Enter; returns whether it did.
bool launchIfEnter(console::TextConsole& console, BrowserState& state, std::string_view modPath,
                   std::string_view playerPath);

void moveLeft(console::TextConsole& console, BrowserState& state, const ColourTable& colourA);
void moveRight(console::TextConsole& console, BrowserState& state, const ColourTable& colourA);
void moveDown(console::TextConsole& console, BrowserState& state, const ColourTable& colourA);
void moveUp(console::TextConsole& console, BrowserState& state, const ColourTable& colourA);

void unhighlightEntry(console::TextConsole& console, const BrowserState& state);
// After a move onto an empty cell to the right or down, steps straight back.
void bounceIfEmpty(console::TextConsole& console, BrowserState& state, const ColourTable& colourA);

} // namespace loader
