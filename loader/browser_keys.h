#pragma once
// The browser's key loop: Esc ends the program, Enter plays the highlighted file, the arrow
// keys move the highlight within the listing, and in a listing of several pages PgDn, PgUp
// and the moves past a page's first or last entry row turn the page.

#include "loader/browser_state.h"

#include <string_view>

namespace console {
struct TextConsole;
}

namespace loader {

// Returns when the screen is to be drawn again: after the player has run, or for another
// page. Ends the program on Esc.
void browserKeyLoop(console::TextConsole& console, BrowserState& state, std::string_view modPath,
                    std::string_view playerPath, const ColourTable& colourA,
                    const ColourTable& colourB);

// Runs the player on the highlighted file when the key was Enter; returns whether it did, or
// whether the folder changed so that the cells no longer lead to the file listed there, when
// the screen is to be drawn again without the player. When the interpreter could not start
// the player, says so and waits for a key first. On a folder of the listing of every module
// file it starts no player: the screen is to be drawn again with that folder, or, for one no
// DOS path can name, as it was with row 25 saying so.
bool launchIfEnter(console::TextConsole& console, BrowserState& state, std::string_view modPath,
                   std::string_view playerPath);

// The moves draw row 25 with the file's own name where it changes (colourB for its page line).
void moveLeft(console::TextConsole& console, BrowserState& state, const ColourTable& colourA,
              const ColourTable& colourB);
void moveRight(console::TextConsole& console, BrowserState& state, const ColourTable& colourA,
               const ColourTable& colourB);
void moveDown(console::TextConsole& console, BrowserState& state, const ColourTable& colourA,
              const ColourTable& colourB);
void moveUp(console::TextConsole& console, BrowserState& state, const ColourTable& colourA,
            const ColourTable& colourB);
// Nothing in a listing of one page; a refusal with the tone of a refused move at its last or
// first page.
void pageDown(console::TextConsole& console, BrowserState& state);
void pageUp(console::TextConsole& console, BrowserState& state);

void unhighlightEntry(console::TextConsole& console, const BrowserState& state);
// After a move onto an empty cell to the right or down, steps straight back.
void bounceIfEmpty(console::TextConsole& console, BrowserState& state, const ColourTable& colourA,
                   const ColourTable& colourB);

} // namespace loader
