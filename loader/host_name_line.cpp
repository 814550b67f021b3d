/*
 * Decides what row 25 says about the highlighted entry and draws it. The highlight's row and
 * column are turned into an index into the page's names, bottomText picks the words for that file,
 * and showBottomRow compares them with bottomShown so that a move which changes nothing draws
 * nothing. Drawing moves the cursor and changes the colours, so the public drawing functions put
 * the cursor back at the position saved in the state.
 */
#include "loader/host_name_line.h"

#include "console/text_console.h"
#include "platform/file_system/dos_names.h"

namespace loader {
namespace {

constexpr char cutMark = '\xAF'; // », code page 437

void setColours(console::TextConsole& console, float foreground, float background) {
    console::setColour(console, whole(foreground), whole(background));
}

std::string pageWords(const BrowserState& state) {
    return "Page " + std::to_string(state.page) + " of " + std::to_string(state.pageCount);
}

// Keys stand at even places and their explanations at odd ones; putPageKeys picks the colours by
// that, so a new piece must keep the alternation.
constexpr std::string_view pageKeys[] = {"PgUp", " previous page, ", "PgDn", " next page"};

// Summed from the pieces, now 34 cells, so the layout in drawBottomRow follows any change of
// wording.
std::size_t pageKeysWidth() {
    std::size_t width = 0;
    for (const std::string_view piece : pageKeys)
        width += piece.size();
    return width;
}

// From "   " on: the keys of the page line in their colours.
void putPageKeys(console::TextConsole& console, const ColourTable& colourA,
                 const ColourTable& colourB) {
    for (std::size_t i = 0; i < std::size(pageKeys); ++i) {
        const bool key = i % 2 == 0;
        if (key)
            setColours(console, colourB[7], colourA[9]);
        else
            setColours(console, colourA[2], 0);
        console::putText(console, pageKeys[i]);
    }
}

// Control codes would act on the console instead of showing.
std::string shownCells(std::string_view codePage, std::size_t room) {
    std::string cells;
    for (const char c : codePage) {
        const auto code = static_cast<unsigned char>(c);
        cells.push_back(code < 32 || code == 127 ? '?' : c);
    }
    // Exactly room bytes still fit uncut. A longer text keeps room - 1 of them and the mark, so
    // room must be at least 1.
    if (cells.size() > room) {
        cells.resize(room - 1);
        cells.push_back(cutMark);
    }
    return cells;
}

void drawBottomRow(console::TextConsole& console, const BrowserState& state,
                   const ColourTable& colourA, const ColourTable& colourB) {
    console::locate(console, console::screenRows, 1);
    console::setColour(console, 0, 0);
    // Blanks the whole row first, since the new text may be shorter than the old one or leave the
    // page line in another place.
    console::putText(console, std::string(console::screenColumns, ' '));
    if (state.bottomShown.empty()) {
        putPageLine(console, state, colourA, colourB);
        return;
    }
    std::size_t room = console::screenColumns;
    bool keys = false;
    std::string page;
    if (state.pageCount > 1) {
        page = pageWords(state);
        // "Page 1 of 3" takes 11 cells, and 11 + 3 + 34 = 48 with the keys. One blank cell
        // separates it from the text, so the keys stay for texts of up to 31 characters; a longer
        // text gets 80 - 12 = 68 cells beside the short form.
        const std::size_t withKeys = page.size() + 3 + pageKeysWidth();
        keys = state.bottomShown.size() + 1 + withKeys <= console::screenColumns;
        room -= 1 + (keys ? withKeys : page.size());
    }
    console::locate(console, console::screenRows, 1);
    console::setColour(console, 7, 0);
    console::putText(console, shownCells(state.bottomShown, room));
    if (page.empty()) return;
    // The text ends at column room at the latest and the next cell stays blank. With room 68 the
    // page words fill columns 70 to 80.
    console::locate(console, console::screenRows, static_cast<int>(room) + 2);
    setColours(console, colourA[2], 0);
    console::putText(console, keys ? page + "   " : page);
    if (keys) putPageKeys(console, colourA, colourB);
}

} // namespace

std::optional<std::size_t> highlightedEntry(const BrowserState& state) {
    constexpr float listingStep = 18;
    // The names can be matched to cells only in the 18-column layout. A row above the first would
    // give a negative number, which must not reach the unsigned conversion below.
    if (state.colStep != listingStep || state.highlightRow < state.firstRow) return std::nullopt;
    // With firstRow 2, a highlight at row 4, column 37 gives 2 * 4 + 36 / 18 = 10, the eleventh
    // entry.
    const auto index = static_cast<std::size_t>(whole(state.highlightRow - state.firstRow)) *
                           entriesPerRow +
                       static_cast<std::size_t>(whole((state.highlightCol - 1) / listingStep));
    // Catches the cells after the last entry of an incomplete row, and a page without entries.
    if (index >= state.pageNames.size()) return std::nullopt;
    return index;
}

std::optional<ListedName> highlightedFile(const BrowserState& state) {
    const auto index = highlightedEntry(state);
    if (!index) return std::nullopt;
    return state.pageNames[*index];
}

std::string bottomText(const BrowserState& state) {
    // The notice hides the file's own text for as long as it is set.
    if (!state.bottomNotice.empty()) return state.bottomNotice;
    const auto file = highlightedFile(state);
    if (!file) return {};
    std::string ownName = platform::codePageName(file->hostName);
    // Facts bring the name along even when it equals the DOS name, so this test must precede the
    // comparison below.
    if (!file->facts.empty()) return ownName + "  " + file->facts;
    // For song.mod listed as SONG.MOD the highlighted cells already say enough.
    if (platform::upperCase(ownName) == file->dosName) return {};
    return ownName;
}

void showBottomRow(console::TextConsole& console, BrowserState& state, const ColourTable& colourA,
                   const ColourTable& colourB) {
    std::string text = bottomText(state);
    if (text == state.bottomShown) return;
    // Must be stored before drawing, because drawBottomRow takes its text from the state.
    state.bottomShown = std::move(text);
    drawBottomRow(console, state, colourA, colourB);
    console::setColour(console, 7, 0);
    console::locate(console, whole(state.savedRow), whole(state.savedCol));
}

// Row 25 lies outside the text window, so this line never scrolls the listing or the help
// text and leaves rows 1-24 as a listing of one page shows them.
void putPageLine(console::TextConsole& console, const BrowserState& state,
                 const ColourTable& colourA, const ColourTable& colourB) {
    // Leaves before the cursor is touched, so a listing of one page keeps row 25 as it is.
    if (state.pageCount <= 1) return;
    console::locate(console, console::screenRows, 5);
    setColours(console, colourA[2], 0);
    console::putText(console, "  " + pageWords(state) + "   ");
    putPageKeys(console, colourA, colourB);
    console::locate(console, whole(state.savedRow), whole(state.savedCol));
}

} // namespace loader
