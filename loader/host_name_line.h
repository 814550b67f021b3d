#pragma once
// Row 25 of the browser: the page line of a listing of pages, and, while the highlight stands
// on a file whose own name is not just its DOS name in other letter case, that name; after a
// listing read again because the folder changed, a word that says so until the next move.

#include "loader/browser_state.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace console {
struct TextConsole;
}

namespace loader {

inline constexpr std::string_view folderChangedNotice = "The folder changed: listing read again.";
// Enter on a folder below which no DOS path reaches.
inline constexpr std::string_view folderWithoutDosPathNotice =
    "This folder cannot be listed: no DOS path names it.";

// The file the highlighted entry stands for, when the page's names say (the 18-column
// layout, a cell of an entry).
std::optional<ListedName> highlightedFile(const BrowserState& state);
// Its place among the page's entries, from 0.
std::optional<std::size_t> highlightedEntry(const BrowserState& state);

// The text row 25 shows besides the page line: the notice, the highlighted file's own name
// in code page 437 followed by its title and length where the index knows them, the name
// alone where it is not its DOS name in other case, else nothing.
std::string bottomText(const BrowserState& state);

// Draws row 25 anew when what it shows has changed, the cursor parked where it was: the
// text from column 1, on a listing of pages with the page line after it, moved to end in
// column 80 and shortened to "Page i of n" where the text needs the room; a text longer
// than its cells keeps the last of them for "»".
void showBottomRow(console::TextConsole& console, BrowserState& state, const ColourTable& colourA,
                   const ColourTable& colourB);

// Today's row 25 of a listing of pages: the page line from column 5.
void putPageLine(console::TextConsole& console, const BrowserState& state,
                 const ColourTable& colourA, const ColourTable& colourB);

} // namespace loader
