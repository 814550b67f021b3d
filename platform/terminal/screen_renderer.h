#pragma once
// Turns the cell buffer into the bytes that make a terminal show it: code page 437 glyphs as
// UTF-8, PC colours, and only the cells that changed since the last update.

#include "platform/terminal/console_font.h"
#include "platform/terminal/screen_cells.h"
#include "platform/terminal/screen_layout.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class CursorShape : std::uint8_t { original, underline, block };

// What the console wants the terminal to show.
struct ScreenView {
    const Cells& cells;
    int cursorRow;    // 1-25
    int cursorColumn; // 1-80 (the pending wrap is shown in column 80)
    bool cursorVisible;
    CursorShape cursorShape;
    int bells; // bells to ring after the cells
};

// The terminal's size and the forms of colour and cursor shape it takes.
struct TerminalTraits {
    int rows = screenRows; // the buffer is laid out for the size (screen_layout.h)
    int columns = screenColumns;
    bool truecolour = false;   // the exact VGA palette instead of the 16 terminal colours
    bool linuxConsole = false; // cursor shapes in the Linux console's own form
    // Erased cells take the background of the pen (terminfo's "bce"); without it they take
    // the terminal's default colours, which the program cannot know, so every cell is sent.
    bool erasesWithBackground = false;
    MissingGlyphs missingGlyphs{}; // codes the terminal's font cannot show: sent as ASCII
};

// What the terminal shows, as far as it is known, in its own rows.
struct RenderedScreen {
    Cells cells{};      // what each cell shows (a blank in the pen it was written or erased with)
    bool known = false; // false: the next update redraws everything
    int cursorRow = 1;
    int cursorColumn = 1; // 0 when not known (after a write in the terminal's last column)
    bool cursorVisible = true;
    CursorShape cursorShape = CursorShape::original;
    int pen = -1; // the attribute the terminal writes with; -1 after a reset (default colours)
    ScreenLayout layout{}; // where the last update put the buffer's rows
};

// The control that gives the terminal's cursor a shape: DECSCUSR, or on the Linux console its
// own cursor-size control (which can show the lower half of the cell).
std::string_view cursorShapeControl(CursorShape shape, bool linuxConsole);

// Updates longer than this many bytes are bracketed as one synchronized update (DEC mode
// 2026). The kernel hands a terminal a long write in pieces, which it would show one by one;
// a short update (a highlight move, a typed character) is shown at once all but always, and
// its bytes are kept as few as they can be.
inline constexpr std::size_t synchronizedUpdateThreshold = 256;
inline constexpr std::string_view beginSynchronizedUpdate = "\x1b[?2026h";
inline constexpr std::string_view endSynchronizedUpdate = "\x1b[?2026l";

// Appends to out the bytes that take a terminal of those traits from shown to view, laid out
// for the terminal's size (screen_layout.h), and updates shown.
void renderDifferences(RenderedScreen& shown, const TerminalTraits& traits, const ScreenView& view,
                       std::string& out);

} // namespace platform
