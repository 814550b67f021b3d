/*
 * Writes a directory listing as plain text, then reads cells back from the screen to learn where
 * its entries stand. The page asked for comes in through the state, and the page's folder, names
 * and layout go back into it for the highlight and row 25 to work from. The layout fields must be
 * set before the highlight is placed, and the cursor position must be saved before anything that
 * returns to it is drawn.
 */
#include "loader/browser_screen.h"

#include "console/text_console.h"
#include "loader/browser_folders.h"
#include "loader/browser_pages.h"
#include "loader/directory_listing.h"
#include "loader/host_name_line.h"
#include "loader/page_facts.h"

#include <string>

namespace loader {
namespace {

void setColours(console::TextConsole& console, float foreground, float background) {
    console::setColour(console, whole(foreground), whole(background));
}

// The code goes out as a single byte, so 196 or 217 reaches the console as one code page
// character.
void putCode(console::TextConsole& console, int code) {
    console::putText(console, std::string(1, static_cast<char>(code)));
}

void recordCursor(const console::TextConsole& console, BrowserState& state) {
    state.savedCol = static_cast<float>(console::cursorColumn(console));
    state.savedRow = static_cast<float>(console::cursorRow(console));
}

// Begins by ending the current row and finishes with putLine, so the cursor comes out on the row
// below the text, where drawBrowserScreen then records it.
void putHelpText(console::TextConsole& console, const ColourTable& colourA,
                 const ColourTable& colourB) {
    console::putLine(console, "");
    console::tabTo(console, 5);
    setColours(console, colourA[2], 0);
    console::putText(console, "  Press ");
    setColours(console, colourB[7], colourA[5]);
    console::putText(console, "Enter ");
    for (const int code : {17, 196, 217})
        putCode(console, code); // the Enter key symbol
    setColours(console, colourA[2], 0);
    console::putText(console, " to play ");
    setColours(console, 0, colourA[2]);
    console::putText(console, "highlighted");
    setColours(console, colourA[2], 0);
    console::putText(console, "-file,");
    console::putText(console, " or use ");
    setColours(console, colourB[7], colourA[9]);
    putCode(console, 24); // the arrows up, down, right and left
    for (const int code : {25, 26, 27}) {
        console::putText(console, " ");
        putCode(console, code);
    }
    setColours(console, colourA[2], 0);
    console::putText(console, " keys");
    console::tabTo(console, 22);
    console::putLine(console, "to move to a different file name.");
    console::tabTo(console, 25);
    console::putText(console, "Press ");
    setColours(console, 0, colourA[3]);
    console::putText(console, "Esc");
    setColours(console, colourA[2], 0);
    console::putLine(console, " to exit Vorn Loader.");
}

} // namespace

void drawBrowserScreen(console::TextConsole& console, BrowserState& state, std::string_view modPath,
                       const ColourTable& colourA, const ColourTable& colourB) {
    // Must come before listedFolder, which builds the folder from the same state. The notice waits
    // there until showBottomRow draws it at the end.
    if (leaveMissingFolders(state, modPath)) state.bottomNotice = folderChangedNotice;
    const std::string folder = listedFolder(modPath, state);
    for (;;) {
        console::hideKeyLine(console);
        console::locate(console, 1, 1, 0);
        console::setColour(console, 0, 0, 0);
        console::clearScreen(console);
        console::setColour(console, 7, 0);
        ListedPage listed = showListingPage(console, listing::listingPattern(folder, state.choice),
                                            state.page, state.choice, !state.below.empty());
        state.pageEntries = listed.shown;
        state.pageCount = listed.pageCount;
        state.pageFolder = std::move(listed.hostDirectory);
        state.pageNames = std::move(listed.names);
        // Works on the folder and names just moved into the state, so it has to follow both moves.
        addPageFacts(state.pageFolder, state.pageNames);
        // Files removed since the page was asked for: their last page instead. Each pass
        // finds fewer pages than the one before, so this ends.
        if (state.page <= state.pageCount) break;
        state.page = state.pageCount;
    }

    // The listing starts with a header such as C:\SOUND when it has not scrolled away.
    const std::string corner{static_cast<char>(console::readCell(console, 1, 2)),
                             static_cast<char>(console::readCell(console, 1, 3))};
    // With the header on row 1, entries start on row 2 and stand 18 columns apart: 1, 19, 37 and
    // 55. Without it, row 1 already holds entries and the step is taken as 13.
    const bool header = corner == ":\\";
    state.firstRow = header ? 2 : 1;
    state.colStep = header ? 18 : 13;
    // highlightEntry writes this buffer by index, so it must already be 12 characters long.
    state.nameBuffer = std::string(12, ' ');
    state.highlightCol = 1;
    state.highlightRow = state.firstRow;
    placeTurnedHighlight(state);
    // highlightEntry ends at the saved position; saving the end of the listing here lets the help
    // text start below it.
    recordCursor(console, state);
    highlightEntry(console, state, colourA);
    putHelpText(console, colourA, colourB);
    // Saved a second time so that later highlights park the cursor below the help text instead of
    // on it.
    recordCursor(console, state);
    putPageLine(console, state, colourA, colourB);
    // Empty stands for the page line alone, which is what row 25 shows now, so showBottomRow draws
    // only if there is a text to add.
    state.bottomShown.clear();
    showBottomRow(console, state, colourA, colourB);
}

void highlightEntry(console::TextConsole& console, BrowserState& state,
                    const ColourTable& colourA) {
    const int row = whole(state.highlightRow);
    const int column = whole(state.highlightCol);
    // The text must be read before it is overwritten. Only the 12 name cells are taken, so the
    // "<DIR> " of an 18-cell entry keeps its colours.
    for (int j = 0; j < 12; ++j)
        state.nameBuffer[static_cast<std::size_t>(j)] =
            static_cast<char>(console::readCell(console, row, column + j));
    console::locate(console, row, column);
    setColours(console, 0, colourA[3]);
    console::putText(console, state.nameBuffer);
    console::setColour(console, 7, 0);
    console::locate(console, whole(state.savedRow), whole(state.savedCol));
}

} // namespace loader
