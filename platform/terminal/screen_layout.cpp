/*
 * Picks at most one buffer row to drop and converts row numbers between buffer and terminal. Both
 * conversions read only leftOutRow, so they need the layout the screen was drawn with.
 */
#include "platform/terminal/screen_layout.h"

#include <algorithm>

namespace platform {
namespace {

bool isEmptyRow(const Cells& cells, int row) {
    // The first cell sets the background the others must match; foreground and blink are not
    // compared.
    const int background = backgroundOf(cells[cellIndex(row, 1)].attribute);
    for (int column = 1; column <= screenColumns; ++column) {
        const Cell& cell = cells[cellIndex(row, column)];
        if (!isBlank(cell.character) || backgroundOf(cell.attribute) != background) return false;
    }
    return true;
}

} // namespace

ScreenLayout layoutFor(int rows, int columns, const Cells& cells, int cursorRow) {
    ScreenLayout layout;
    if (rows < fewestRows || columns < screenColumns) {
        layout.tooSmall = true;
        return layout;
    }
    // Below here rows is exactly 24, so one row must go.
    if (rows >= screenRows) return layout;
    for (int row = screenRows; row >= 1; --row)
        if (row != cursorRow && isEmptyRow(cells, row)) {
            layout.leftOutRow = row;
            return layout;
        }
    layout.leftOutRow = cursorRow == 1 ? screenRows : 1;
    return layout;
}

int terminalRowOf(const ScreenLayout& layout, int bufferRow) {
    if (layout.leftOutRow == 0) return bufferRow;
    // With row 10 left out, 10 and 11 both give 10; the second test turns 25 into 24 when row 25
    // is left out.
    return bufferRow > layout.leftOutRow || bufferRow == screenRows ? bufferRow - 1 : bufferRow;
}

int bufferRowOf(const ScreenLayout& layout, int terminalRow) {
    if (layout.leftOutRow == 0) return terminalRow;
    // With row 10 left out, 10 gives 11; min keeps 25 from becoming 26.
    return terminalRow >= layout.leftOutRow ? std::min(terminalRow + 1, screenRows) : terminalRow;
}

std::string tooSmallNotice(int rows, int columns) {
    return std::to_string(screenColumns) + " x " + std::to_string(fewestRows) +
           " needed; the terminal is " + std::to_string(columns) + " x " + std::to_string(rows);
}

} // namespace platform
