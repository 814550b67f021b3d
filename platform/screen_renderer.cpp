// Draws the cell buffer on an xterm-compatible terminal as differences.
//
// Every escape sequence the renderer sends:
//
//   ESC [ m              SGR reset: default colours, no blink (start of a full redraw)
//   ESC [ H              CUP home (start of a full redraw)
//   ESC [ 2 J            ED: erase the whole screen (start of a full redraw)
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
// Autowrap is off while a program runs (platform/terminal.cpp), so the last column can be
// written without scrolling; where the cursor then stands differs between terminals, so it
// counts as not known and the next cell moves there explicitly.

#include "platform/screen_renderer.h"

#include "platform/code_page_437.h"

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

int foregroundOf(int attribute) {
    return attribute & 0x0F;
}
int backgroundOf(int attribute) {
    return (attribute >> 4) & 0x07;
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

void drawCells(RenderedScreen& shown, const TerminalTraits& traits, const ScreenView& view,
               bool everything, std::string& out) {
    const auto& glyphs = glyphBytes();
    const int rows = std::min(screenRows, traits.rows);
    const int columns = std::min(screenColumns, traits.columns);
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            const std::size_t index = cellIndex(row, column);
            const Cell& cell = view.cells[index];
            if (!everything && cell == shown.cells[index]) continue;
            moveTo(shown, row, column, out);
            setPen(shown, traits, cell.attribute, out);
            out += glyphs[cell.character];
            shown.cursorColumn = column < traits.columns ? column + 1 : 0;
        }
    }
    shown.cells = view.cells;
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

void renderDifferences(RenderedScreen& shown, const TerminalTraits& traits, const ScreenView& view,
                       std::string& out) {
    const std::size_t start = out.size();
    const bool everything = !shown.known;
    if (everything) {
        out += "\x1b[m\x1b[H\x1b[2J";
        shown.pen = -1;
        shown.cursorRow = 1;
        shown.cursorColumn = 1;
    }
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
