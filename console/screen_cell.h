#pragma once
// One character cell of the 25 x 80 text screen, and the screen's geometry. The cell is the
// record the terminal draws, so the buffer goes to the screen as it is.

#include "platform/terminal/screen_cells.h"

namespace console {

using platform::cellIndex; // rows and columns count from 1
using platform::screenColumns;
using platform::screenRows;
// Rows 1 to 24 scroll; row 25 lies outside the text window.
inline constexpr int windowRows = 24;
// The cursor column after a character was written in column 80.
inline constexpr int pendingWrapColumn = screenColumns + 1;

using ScreenCell = platform::Cell;
using ScreenCells = platform::Cells;

} // namespace console
