#pragma once
// Where the 25 x 80 cell buffer goes on a terminal of another size. A terminal of 24 rows,
// the default window of most terminals and the size of many a multiplexer's pane, shows 24
// of the 25 rows: the one left out is an empty row (the row 24 that the loader's browser
// leaves free, a meter row or the second notice row of vorn's screen), so nothing written is
// lost (asking the terminal to grow would not do: multiplexers' panes ignore it). A terminal
// larger than 80 x 25 shows the screen at its top left; one smaller than 80 x 24 shows one
// line saying the size needed, and the program goes on working on the whole buffer.

#include "platform/terminal/screen_cells.h"

#include <string>

namespace platform {

inline constexpr int fewestRows = screenRows - 1;

struct ScreenLayout {
    bool tooSmall = false; // the terminal shows the notice of the size needed instead
    int leftOutRow = 0;    // the buffer row not shown, rows below it one higher; 0 for none
};

// The layout of the cells on a terminal of rows x columns, with a visible cursor on
// cursorRow (0 for none). On 24 rows the row left out is row
// 25 where it is empty, else the lowest empty row above it (an empty row: blanks of one
// background), never the row of a visible cursor; on a screen without an empty row the top
// row, as if the screen had scrolled up by one.
ScreenLayout layoutFor(int rows, int columns, const Cells& cells, int cursorRow);

// The terminal row that shows a buffer row (for the left-out row, the row its neighbour
// below moved up into), and the buffer row a terminal row shows.
int terminalRowOf(const ScreenLayout& layout, int bufferRow);
int bufferRowOf(const ScreenLayout& layout, int terminalRow);

// The line a terminal of that size shows while it is too small.
std::string tooSmallNotice(int rows, int columns);

} // namespace platform
