// Draws the cell buffer on an xterm-compatible terminal as differences, laid out for the
// terminal's size first (screen_layout.h): what shown holds and the moves below are in the
// terminal's rows.
//
// Every escape sequence the renderer sends:
//
//   ESC [ m              SGR reset: default colours, no blink (start of a full redraw)
//   ESC [ H              CUP home (start of a full redraw)
//   ESC [ 2 J            ED: erase the whole screen (start of a full redraw): in the
//                        background most blanks have where the terminal erases in the
//                        background set (terminfo's "bce") and is at most 80 columns wide,
//                        else in its default colours
//   ESC [ 1 J            ED: erase from the top to the cursor, for a full redraw on a
//                        terminal of more than 25 rows that erases in the background set:
//                        only the top 25 rows take that colour
//   ESC [ K              EL: erase to the end of the line, for a row's trailing blanks
//                        (bce terminals no wider than 80 columns)
//   ESC [ n X            ECH: erase n cells from the cursor, for a long run of blanks
//                        (bce terminals)
//   ESC [ r ; c H        CUP: move to row r, column c (another row)
//   ESC [ c G            CHA: move to column c of the row the cursor is on (same row, shorter)
//   ESC [ p ; p ... m    SGR, only the parts that changed, joined by ";":
//                          30-37   foreground 0-7          90-97   foreground 8-15
//                          40-47   background 0-7          5 / 25  blink on / off
//                          38;2;r;g;b and 48;2;r;g;b   the exact VGA colour (truecolour)
//   BEL                  one per bell asked for, after the cells
//   ESC [ ? 25 h / l     DECTCEM: show / hide the cursor
//   ESC [ n SP q         DECSCUSR: cursor shape, 0 the terminal's own, 2 block, 4 underline;
//                        sent only when the shape changes, so a terminal that does not know
//                        it never sees it unless a program asks for a shape
//   ESC [ ? n c          the same on the Linux console (TERM=linux): 0 its own, 2 underline,
//                        4 the lower half of the cell
//   ESC [ ? 2026 h / l   around an update longer than synchronizedUpdateThreshold: the
//                        terminal shows it at once (terminals without the mode ignore it)
//
// Autowrap is off while a program runs (platform/terminal/terminal.cpp), so the last column can be
// written without scrolling; where the cursor then stands differs between terminals, so it
// counts as not known and the next cell moves there explicitly.
//
// A blank (code 0, 32 or 255) shows only its background: blanks of one background count as
// equal, are sent as a space in whatever foreground the pen has, and are left alone where
// an erase already shows them. The cell under a visible cursor is the exception: many
// terminals draw the cursor in that cell's foreground colour, as the PC does, so there the
// whole attribute must be the buffer's.

#include "platform/terminal/screen_renderer.h"

#include "platform/terminal/code_page_437.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace platform {
namespace {

using platform::Cell;

// PC colour order (black, blue, green, cyan, red, magenta, brown, light grey) to the
// terminal's order (black, red, green, yellow, blue, magenta, cyan, white).
constexpr std::array<int, 8> ansiOfPc{0, 4, 2, 6, 1, 5, 3, 7};

struct Rgb {
    int red, green, blue;
};

// The VGA text palette; brown is brown (AA5500), not dark yellow.
constexpr std::array<Rgb, 16> vgaPalette{{{0x00, 0x00, 0x00},
                                          {0x00, 0x00, 0xAA},
                                          {0x00, 0xAA, 0x00},
                                          {0x00, 0xAA, 0xAA},
                                          {0xAA, 0x00, 0x00},
                                          {0xAA, 0x00, 0xAA},
                                          {0xAA, 0x55, 0x00},
                                          {0xAA, 0xAA, 0xAA},
                                          {0x55, 0x55, 0x55},
                                          {0x55, 0x55, 0xFF},
                                          {0x55, 0xFF, 0x55},
                                          {0x55, 0xFF, 0xFF},
                                          {0xFF, 0x55, 0x55},
                                          {0xFF, 0x55, 0xFF},
                                          {0xFF, 0xFF, 0x55},
                                          {0xFF, 0xFF, 0xFF}}};

// The UTF-8 bytes of every code's glyph, built once: drawing a full screen looks up 2000.
const std::array<std::string, 256>& glyphBytes() {
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> bytes;
        for (int code = 0; code < 256; ++code)
            appendUtf8(bytes[static_cast<std::size_t>(code)],
                       glyphOf(static_cast<std::uint8_t>(code)));
        return bytes;
    }();
    return table;
}

// The bytes that show a code on a terminal of those traits, built once: the glyph's, or its
// ASCII stand-in where the terminal's font lacks the glyph.
const std::string& glyphFor(const TerminalTraits& traits, std::uint8_t code) {
    static const std::array<std::string, 256> standIns = [] {
        std::array<std::string, 256> bytes;
        for (int c = 0; c < 256; ++c)
            bytes[static_cast<std::size_t>(c)] = asciiStandIn(static_cast<std::uint8_t>(c));
        return bytes;
    }();
    return traits.missingGlyphs[code] ? standIns[code] : glyphBytes()[code];
}

// In shown: a cell that an erase left blank. Erases do not all give the cell the pen's
// foreground, so such a cell never counts as exact under the cursor.
constexpr std::uint8_t erasedCode = 0;
constexpr std::uint8_t spaceCode = 32;

int foregroundOf(int attribute) {
    return attribute & 0x0F;
}
bool blinks(int attribute) {
    return (attribute & 0x80) != 0;
}

void appendNumber(std::string& out, int n) {
    out += std::to_string(n);
}

void appendParameter(std::string& out, bool& first) {
    out += first ? "\x1b[" : ";";
    first = false;
}

void appendColour(std::string& out, bool& first, int colour, bool background, bool truecolour) {
    appendParameter(out, first);
    if (truecolour) {
        const Rgb& rgb = vgaPalette[static_cast<std::size_t>(colour)];
        out += background ? "48;2;" : "38;2;";
        appendNumber(out, rgb.red);
        out += ';';
        appendNumber(out, rgb.green);
        out += ';';
        appendNumber(out, rgb.blue);
    } else if (background) {
        appendNumber(out, 40 + ansiOfPc[static_cast<std::size_t>(colour)]);
    } else {
        const int base = colour < 8 ? 30 : 90;
        appendNumber(out, base + ansiOfPc[static_cast<std::size_t>(colour & 7)]);
    }
}

// Changes the terminal's pen to attribute, sending only the parts that differ. After a reset
// (pen -1) the colours are the terminal's defaults, which no attribute shares, and blink is off.
void setPen(RenderedScreen& shown, const TerminalTraits& traits, int attribute,
            std::string& out) {
    if (shown.pen == attribute) return;
    const bool reset = shown.pen < 0;
    bool first = true;
    if (reset ? blinks(attribute) : blinks(shown.pen) != blinks(attribute)) {
        appendParameter(out, first);
        out += blinks(attribute) ? "5" : "25";
    }
    if (reset || foregroundOf(shown.pen) != foregroundOf(attribute))
        appendColour(out, first, foregroundOf(attribute), false, traits.truecolour);
    if (reset || backgroundOf(shown.pen) != backgroundOf(attribute))
        appendColour(out, first, backgroundOf(attribute), true, traits.truecolour);
    out += 'm';
    shown.pen = attribute;
}

void moveTo(RenderedScreen& shown, int row, int column, std::string& out) {
    if (shown.cursorRow == row && shown.cursorColumn == column) return;
    out += "\x1b[";
    if (shown.cursorRow == row && shown.cursorColumn != 0) {
        appendNumber(out, column);
        out += 'G';
    } else if (row == 1 && column == 1) {
        out += 'H';
    } else {
        appendNumber(out, row);
        out += ';';
        appendNumber(out, column);
        out += 'H';
    }
    shown.cursorRow = row;
    shown.cursorColumn = column;
}

bool looksAlike(const Cell& shownCell, const Cell& wanted) {
    return shownCell == wanted ||
           (isBlank(shownCell.character) && isBlank(wanted.character) &&
            backgroundOf(shownCell.attribute) == backgroundOf(wanted.attribute));
}

bool showsAsWanted(const Cell& shownCell, const Cell& wanted, bool underCursor) {
    if (!underCursor) return looksAlike(shownCell, wanted);
    return looksAlike(shownCell, wanted) && shownCell.character != erasedCode &&
           shownCell.attribute == wanted.attribute;
}

// The pen for a blank: any whose background is the blank's, so only the background changes.
int blankPen(const RenderedScreen& shown, const Cell& blank) {
    if (shown.pen < 0) return blank.attribute;
    return (shown.pen & 0x8F) | (backgroundOf(blank.attribute) << 4);
}

// What the cursor must show exactly: the index of its cell, or one past the screen.
std::size_t cursorCellOf(const TerminalTraits& traits, const ScreenView& view) {
    if (!view.cursorVisible) return screenRows * screenColumns;
    return cellIndex(std::clamp(view.cursorRow, 1, std::min(screenRows, traits.rows)),
                     std::clamp(view.cursorColumn, 1, std::min(screenColumns, traits.columns)));
}

int digitsOf(int n) {
    return n < 10 ? 1 : n < 100 ? 2 : 3;
}

// Erases the run of blanks from column to last in their background, where that costs fewer
// bytes than the changed cells among them would: EL to the end of a row that ends at the
// terminal's edge, else ECH. The cursor stays at column.
bool eraseRun(RenderedScreen& shown, const TerminalTraits& traits, int row, int column, int last,
              int changed, const Cell& blank, std::string& out) {
    const bool toEdge = last == traits.columns;
    const int count = last - column + 1;
    // ECH leaves the cursor where the run starts: the next cell needs a move of about 4.
    if (changed <= (toEdge ? 3 : 3 + digitsOf(count) + 1 + 4)) return false;
    moveTo(shown, row, column, out);
    setPen(shown, traits, blankPen(shown, blank), out);
    if (toEdge) {
        out += "\x1b[K";
    } else {
        out += "\x1b[";
        appendNumber(out, count);
        out += 'X';
    }
    // An erase takes the colours of the pen but not its blink.
    for (int erased = column; erased <= last; ++erased)
        shown.cells[cellIndex(row, erased)] =
            Cell{erasedCode, static_cast<std::uint8_t>(shown.pen & 0x7F)};
    return true;
}

// Writes the cell with the pen as it is, a blank as a space, and records what it shows.
void putCell(RenderedScreen& shown, const TerminalTraits& traits, std::size_t index,
             const Cell& cell, std::string& out) {
    if (isBlank(cell.character)) {
        out += ' ';
        shown.cells[index] = Cell{spaceCode, static_cast<std::uint8_t>(shown.pen)};
    } else {
        out += glyphFor(traits, cell.character);
        shown.cells[index] = Cell{cell.character, static_cast<std::uint8_t>(shown.pen)};
    }
}

// Whether writing the cells between the cursor and column again with pen shows each of them
// as it is and takes fewer bytes than a move along the row.
bool gapFits(const RenderedScreen& shown, const TerminalTraits& traits, const ScreenView& view,
             int row, int column, int pen, std::size_t cursorCell) {
    const std::size_t moveBytes = 3 + static_cast<std::size_t>(digitsOf(column));
    std::size_t bytes = 0;
    for (int between = shown.cursorColumn; between < column; ++between) {
        const std::size_t index = cellIndex(row, between);
        const Cell& cell = view.cells[index];
        const bool asIs =
            cell.attribute == pen || (isBlank(cell.character) && index != cursorCell &&
                                      backgroundOf(cell.attribute) == backgroundOf(pen));
        bytes += isBlank(cell.character) ? 1 : glyphFor(traits, cell.character).size();
        if (!asIs || bytes >= moveBytes) return false;
    }
    return true;
}

// Takes the cursor on along its row to column by writing the few cells in between again,
// where that is shorter than a move: with the pen as it is, or else with the pen the cell at
// column is to be drawn with (which costs nothing extra).
void fillGap(RenderedScreen& shown, const TerminalTraits& traits, const ScreenView& view, int row,
             int column, int nextPen, std::size_t cursorCell, std::string& out) {
    if (shown.cursorRow != row || shown.cursorColumn <= 0 || shown.cursorColumn >= column) return;
    if (shown.pen < 0 || !gapFits(shown, traits, view, row, column, shown.pen, cursorCell)) {
        if (!gapFits(shown, traits, view, row, column, nextPen, cursorCell)) return;
        setPen(shown, traits, nextPen, out);
    }
    for (int between = shown.cursorColumn; between < column; ++between)
        putCell(shown, traits, cellIndex(row, between), view.cells[cellIndex(row, between)], out);
    shown.cursorColumn = column;
}

// Draws one row's cells that do not show as wanted; unknown: none does yet, the terminal's
// background not being known (after an erase in its default colours).
void drawRow(RenderedScreen& shown, const TerminalTraits& traits, const ScreenView& view, int row,
             int columns, bool unknown, std::size_t cursorCell, std::string& out) {
    // Most rows of an update have not changed at all, which is quick to see.
    const auto first = static_cast<std::ptrdiff_t>(cellIndex(row, 1));
    const bool holdsCursor = cursorCell / screenColumns == static_cast<std::size_t>(row - 1);
    if (!unknown && !holdsCursor &&
        std::equal(view.cells.begin() + first, view.cells.begin() + first + columns,
                   shown.cells.begin() + first))
        return;
    int known = 0;      // columns up to this one show what shown says, unknown or not
    int runChecked = 0; // columns up to this one lie in a run found not worth an erase
    auto needsDrawing = [&](int column) {
        const std::size_t index = cellIndex(row, column);
        return (unknown && column > known) ||
               !showsAsWanted(shown.cells[index], view.cells[index], index == cursorCell);
    };
    for (int column = 1; column <= columns; ++column) {
        const std::size_t index = cellIndex(row, column);
        if (!needsDrawing(column)) continue;
        const Cell& cell = view.cells[index];
        const bool blank = isBlank(cell.character);
        const bool exact = !blank || index == cursorCell;
        fillGap(shown, traits, view, row, column, exact ? cell.attribute : blankPen(shown, cell),
                cursorCell, out);
        if (blank && traits.erasesWithBackground && column > runChecked) {
            int last = column;
            int changed = 0;
            for (int next = column; next <= columns; ++next) {
                const Cell& other = view.cells[cellIndex(row, next)];
                if (!isBlank(other.character) ||
                    backgroundOf(other.attribute) != backgroundOf(cell.attribute))
                    break;
                last = next;
                changed += needsDrawing(next) ? 1 : 0;
            }
            runChecked = last;
            if (eraseRun(shown, traits, row, column, last, changed, cell, out)) {
                known = last;
                --column; // the run now shows; its cursor cell may still want its foreground
                continue;
            }
        }
        moveTo(shown, row, column, out);
        setPen(shown, traits, exact ? cell.attribute : blankPen(shown, cell), out);
        putCell(shown, traits, index, cell, out);
        shown.cursorColumn = column < traits.columns ? column + 1 : 0;
    }
}

// The background of most blanks on the part of the screen the terminal shows.
int commonBlankBackground(const ScreenView& view, int rows, int columns) {
    std::array<int, 8> blanks{};
    for (int row = 1; row <= rows; ++row)
        for (int column = 1; column <= columns; ++column) {
            const Cell& cell = view.cells[cellIndex(row, column)];
            if (isBlank(cell.character))
                ++blanks[static_cast<std::size_t>(backgroundOf(cell.attribute))];
        }
    return static_cast<int>(std::max_element(blanks.begin(), blanks.end()) - blanks.begin());
}

// Erases the terminal for a full redraw; false when its background is not known afterwards.
// Outside the top-left 80 x 25 cells the terminal keeps its default colours.
bool eraseEverything(RenderedScreen& shown, const TerminalTraits& traits, const ScreenView& view,
                     int rows, int columns, std::string& out) {
    out += "\x1b[m";
    shown.pen = -1;
    const bool inColour = traits.erasesWithBackground && traits.columns <= screenColumns;
    const bool taller = traits.rows > screenRows;
    if (!inColour || taller) out += "\x1b[H\x1b[2J";
    shown.cursorRow = 1;
    shown.cursorColumn = 1;
    if (!inColour) return false;
    // Light grey, the PC's usual foreground, so that most text needs no change of pen.
    setPen(shown, traits, commonBlankBackground(view, rows, columns) << 4 | 0x07, out);
    if (taller) {
        moveTo(shown, rows, columns, out);
        out += "\x1b[1J";
    } else {
        out += "\x1b[H\x1b[2J";
    }
    for (int row = 1; row <= rows; ++row)
        for (int column = 1; column <= columns; ++column)
            shown.cells[cellIndex(row, column)] =
                Cell{erasedCode, static_cast<std::uint8_t>(shown.pen)};
    return true;
}

// Brings the terminal's cells to the view's (in the terminal's rows).
void drawCells(RenderedScreen& shown, const TerminalTraits& traits, const ScreenView& view,
               bool everything, std::string& out) {
    const int rows = std::min(screenRows, traits.rows);
    const int columns = std::min(screenColumns, traits.columns);
    const bool unknown = everything && !eraseEverything(shown, traits, view, rows, columns, out);
    const std::size_t cursorCell = cursorCellOf(traits, view);
    for (int row = 1; row <= rows; ++row)
        drawRow(shown, traits, view, row, columns, unknown, cursorCell, out);
}

// The view in the terminal's rows, its cells in placed where they differ from the buffer's:
// on 24 rows without the row the layout leaves out; on a terminal too small, the notice.
ScreenView placedView(const ScreenLayout& layout, const TerminalTraits& traits,
                      const ScreenView& view, Cells& placed) {
    if (layout.tooSmall) {
        placed.fill(Cell{});
        const std::string notice = tooSmallNotice(traits.rows, traits.columns);
        for (std::size_t i = 0; i < notice.size() && i < screenColumns; ++i)
            placed[i].character = static_cast<std::uint8_t>(notice[i]);
        return ScreenView{placed, 1, 1, false, view.cursorShape, view.bells};
    }
    if (layout.leftOutRow == 0) return view;
    const auto rowStart = [](int row) {
        return static_cast<std::ptrdiff_t>(cellIndex(row, 1));
    };
    const auto left = rowStart(layout.leftOutRow);
    std::copy(view.cells.begin(), view.cells.begin() + left, placed.begin());
    std::copy(view.cells.begin() + left + screenColumns, view.cells.end(), placed.begin() + left);
    std::fill(placed.end() - screenColumns, placed.end(), Cell{});
    return ScreenView{placed,
                      terminalRowOf(layout, view.cursorRow),
                      view.cursorColumn,
                      view.cursorVisible,
                      view.cursorShape,
                      view.bells};
}

} // namespace

std::string_view cursorShapeControl(CursorShape shape, bool linuxConsole) {
    switch (shape) {
    case CursorShape::block:
        return linuxConsole ? "\x1b[?4c" : "\x1b[2 q";
    case CursorShape::underline:
        return linuxConsole ? "\x1b[?2c" : "\x1b[4 q";
    case CursorShape::original:
        break;
    }
    return linuxConsole ? "\x1b[?0c" : "\x1b[0 q";
}

namespace {

void showCursor(RenderedScreen& shown, const TerminalTraits& traits, const ScreenView& view,
                bool everything, std::string& out) {
    if (!view.cursorVisible) {
        if (shown.cursorVisible || everything) out += "\x1b[?25l";
        shown.cursorVisible = false;
        return;
    }
    // A resume or a child may have put the terminal's own shape back: a redraw sets it again.
    const bool shapeUnsure = everything && view.cursorShape != CursorShape::original;
    if (shown.cursorShape != view.cursorShape || shapeUnsure) {
        out += cursorShapeControl(view.cursorShape, traits.linuxConsole);
        shown.cursorShape = view.cursorShape;
    }
    const int row = std::clamp(view.cursorRow, 1, std::min(screenRows, traits.rows));
    const int column = std::clamp(view.cursorColumn, 1, std::min(screenColumns, traits.columns));
    moveTo(shown, row, column, out);
    if (!shown.cursorVisible || everything) out += "\x1b[?25h";
    shown.cursorVisible = true;
}

} // namespace

void renderDifferences(RenderedScreen& shown, const TerminalTraits& traits,
                       const ScreenView& bufferView, std::string& out) {
    const std::size_t start = out.size();
    shown.layout = layoutFor(traits.rows, traits.columns, bufferView.cells,
                             bufferView.cursorVisible ? bufferView.cursorRow : 0);
    Cells placed;
    const ScreenView view = placedView(shown.layout, traits, bufferView, placed);
    const bool everything = !shown.known;
    drawCells(shown, traits, view, everything, out);
    out.append(static_cast<std::size_t>(std::max(view.bells, 0)), '\a');
    showCursor(shown, traits, view, everything, out);
    shown.known = true;
    // A terminal reads a long update in pieces and would show the screen half drawn in
    // between; a synchronized update shows it at once. Terminals without the mode ignore it.
    if (out.size() - start > synchronizedUpdateThreshold) {
        out.insert(start, beginSynchronizedUpdate);
        out += endSynchronizedUpdate;
    }
}

} // namespace platform
