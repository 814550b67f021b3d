#pragma once
// The browser's working record and its colour tables.

#include "loader/directory_listing.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace loader {

// Colour numbers by index; entries 1-20 hold their own index, 0 and 21 are never used.
using ColourTable = std::array<float, 22>;

// Positions, layout values and key codes are reals that always hold whole numbers; they are
// rounded where a console operation takes them and compared strictly with real constants.
struct BrowserState {
    float firstRow = 0;     // row of the first listing line with entries
    float colStep = 0;      // columns from one entry to the next
    float highlightRow = 0; // where the highlighted entry starts
    float highlightCol = 0;
    float savedRow = 0; // where the cursor is parked after every highlight
    float savedCol = 0;
    std::string nameBuffer = std::string(12, ' '); // the 12 cells under the highlight
    std::string keyText;
    float keyCode = 0;
    float scanCode = 0;
    std::string commandLine;
    // A listing longer than one screen holds is shown a page at a time (the listing's pages);
    // a short one is page 1 of 1.
    std::size_t page = 1; // the page drawn, from 1
    std::size_t pageCount = 1;
    std::size_t pageEntries = 0; // entries on the page drawn
    // Where a page turn puts the highlight once the new page is drawn: the nearest entry to
    // this row and column. 0 for a screen drawn afresh, whose highlight starts on the first
    // entry.
    float turnRow = 0;
    float turnCol = 0;
    listing::ListingChoice choice; // which files are listed, for the whole run
    // The folders entered below modPath, outermost first: the listing of every module file
    // lists the last of them, the other listing modPath alone.
    std::vector<ListedName> below;
    // Where the highlight goes once the page is drawn, as an entry of the page counted from
    // 0: the song played last, the folder just left. Nothing for the first entry.
    std::optional<std::size_t> entryToHighlight;
    // The files the entries of the page drawn stand for, taken while it was listed: row 25
    // names them, and Enter checks that the cells still lead to them, without a directory
    // read on a move.
    std::string pageFolder;
    std::vector<ListedName> pageNames;
    // Row 25's word that the listing was read again, shown until the next move.
    std::string bottomNotice;
    // What row 25 shows besides the page line: empty for the line alone, as on a page of 8.3
    // names; only a change is drawn.
    std::string bottomShown;
};

// The whole number a real of the state stands for, the nearest one (halves away from 0);
// console operations take whole numbers. Widened to double, the real plus or minus one half
// is exact, so cutting off the fraction rounds; no call to the maths library is needed.
inline int whole(float value) {
    const double widened = value;
    return static_cast<int>(value < 0 ? widened - 0.5 : widened + 0.5);
}

} // namespace loader
