/*
 * Keeps a text screen in memory and the keys typed at it. Printed text passes through putText,
 * writeCharacter and writeGlyph into the cell buffer, moving the cursor and scrolling rows 1 to
 * 24; flushScreen then hands cells, cursor and pending bells to the terminal. Keys read from the
 * terminal collect in console.keys and are taken from its front. A cursor column of 81 means that
 * column 80 has been filled and the line end is still owed, which the printing and cursor
 * functions each allow for.
 */
#include "console/text_console.h"

#include "console/failure_numbers.h"
#include "console/raised_end.h"
#include "platform/terminal/lines_at_cursor.h"

#include <algorithm>

namespace console {
namespace {

ScreenCell& cellAt(TextConsole& console, int row, int column) {
    return console.cells[cellIndex(row, column)];
}

// The blanks take the current attribute, so a cleared or scrolled-in row shows the background
// colour set last.
void blankRow(TextConsole& console, int row) {
    for (int column = 1; column <= screenColumns; ++column)
        cellAt(console, row, column) = ScreenCell{32, console.attribute};
}

// Rows 2-24 move up into rows 1-23; row 25 is outside the text window.
void scrollWindow(TextConsole& console) {
    // The end of the range is the first cell of row 25, which is itself not copied. Source and
    // target overlap, which std::copy allows because the target starts before the source.
    std::copy(console.cells.begin() + static_cast<std::ptrdiff_t>(cellIndex(2, 1)),
              console.cells.begin() + static_cast<std::ptrdiff_t>(cellIndex(windowRows + 1, 1)),
              console.cells.begin());
    blankRow(console, windowRows);
}

// From row 24 the window scrolls and the cursor stays in row 24. From row 25 the cursor also goes
// to row 24 and the window scrolls, so printing never runs off the buffer.
void lineEnd(TextConsole& console) {
    console.column = 1;
    if (console.row >= windowRows) {
        console.row = windowRows;
        scrollWindow(console);
    } else {
        ++console.row;
    }
}

void drawKeyLine(TextConsole& console) {
    // Ten fields of 8 cells: the key's number, then its (empty) label.
    for (int key = 1; key <= 10; ++key) {
        const std::string number = std::to_string(key);
        // Key 10 starts at (10 - 1) * 8 + 1 = 73 and its field ends in column 80, so the ten
        // fields fill the row exactly.
        const int start = (key - 1) * 8 + 1;
        for (int offset = 0; offset < 8; ++offset) {
            const auto index = static_cast<std::size_t>(offset);
            const std::uint8_t code =
                index < number.size() ? static_cast<std::uint8_t>(number[index]) : 32;
            cellAt(console, screenRows, start + offset) = ScreenCell{code, console.attribute};
        }
    }
}

void writeGlyph(TextConsole& console, std::uint8_t code) {
    // The line end is put off until another glyph comes, so filling column 80 of row 24 does not
    // scroll the window by itself.
    if (console.column == pendingWrapColumn) lineEnd(console);
    cellAt(console, console.row, console.column) = ScreenCell{code, console.attribute};
    ++console.column;
}

void writeCharacter(TextConsole& console, std::uint8_t code) {
    switch (code) {
    case 7:
        ++console.pendingBells;
        return;
    case 9:
        // Writes at least one blank: from column 9 the cursor goes on to column 17. From column 81
        // the first blank ends the line, and the tab stops at column 9 of the next row.
        do {
            writeGlyph(console, 32);
        } while ((console.column - 1) % 8 != 0);
        return;
    case 10:
    case 13:
        lineEnd(console);
        return;
    case 11:
        console.row = 1;
        console.column = 1;
        return;
    case 12:
        clearScreen(console);
        return;
    case 28:
        console.column = std::min(console.column + 1, screenColumns);
        return;
    case 29:
        // Column 81 counts as 80 here, so a step left after filling the row lands in column 79.
        console.column = std::max(std::min(console.column, screenColumns) - 1, 1);
        return;
    case 30:
        console.row = std::max(console.row - 1, 1);
        return;
    case 31:
        if (console.row < windowRows) ++console.row; // row 25 stays where it is
        return;
    default:
        writeGlyph(console, code);
    }
}

// Hands where on, so that the address reported belongs to the check that failed and not to the one
// raiseFailure call shared by all checks.
void checkBound(bool inBounds, CodePlace where = {}) {
    if (!inBounds) raiseFailure(illegalFunctionCall, where);
}

} // namespace

void openConsole(TextConsole& console, bool plainText) {
    platform::openTerminal(console.terminal, plainText);
}

void beginScreen(TextConsole& console) {
    platform::beginScreen(console.terminal);
}

void releaseForChild(TextConsole& console) {
    platform::releaseTerminal(console.terminal);
}

void reclaimAfterChild(TextConsole& console) {
    platform::resumeTerminal(console.terminal);
}

bool detached(const TextConsole& console) {
    return console.terminal.fd < 0;
}

void clearScreen(TextConsole& console) {
    for (int row = 1; row <= windowRows; ++row)
        blankRow(console, row);
    if (console.keyLineOn)
        drawKeyLine(console);
    else
        blankRow(console, screenRows);
    console.row = 1;
    console.column = 1;
}

void setColour(TextConsole& console, std::optional<int> foreground, std::optional<int> background,
               std::optional<int> border) {
    // All checks come before the first assignment, so a refused call leaves the colours as they
    // were. At least one argument must be given.
    checkBound(foreground || background || border);
    checkBound(!foreground || (*foreground >= 0 && *foreground <= 31));
    checkBound(!background || (*background >= 0 && *background <= 15));
    checkBound(!border || (*border >= 0 && *border <= 15));
    console.foreground = foreground.value_or(console.foreground);
    console.background = background.value_or(console.background);
    console.border = border.value_or(console.border);
    // Foregrounds 16 to 31 are the colours 0 to 15 blinking, kept as bit 7 of the attribute.
    // Foreground 30 on background 1 gives 0x80 | 0x10 | 0x0E = 0x9E; background 9 would give the
    // same, as only its remainder by 8 fits.
    const int blink = console.foreground >= 16 ? 0x80 : 0;
    console.attribute =
        static_cast<std::uint8_t>(blink | (console.background % 8) << 4 | console.foreground % 16);
}

void locate(TextConsole& console, std::optional<int> row, std::optional<int> column,
            std::optional<int> visible) {
    // Row 25 can be addressed only while the key line is off. An argument left out keeps its
    // present value.
    const int lastRow = console.keyLineOn ? windowRows : screenRows;
    checkBound(!row || (*row >= 1 && *row <= lastRow));
    checkBound(!column || (*column >= 1 && *column <= screenColumns));
    checkBound(!visible || *visible == 0 || *visible == 1);
    if (row) console.row = *row;
    if (column) console.column = *column;
    if (visible) console.cursorVisible = *visible == 1;
}

void putText(TextConsole& console, std::string_view text) {
    // A text that does not fit in the rest of the row starts on the next one: at column 75 six
    // bytes fit, seven do not. Control bytes count like any other. From column 1 a longer text is
    // not moved but wraps in writeGlyph.
    const auto cellsLeft = static_cast<std::size_t>(pendingWrapColumn - console.column);
    if (console.column > 1 && text.size() > cellsLeft) lineEnd(console);
    for (const char c : text)
        writeCharacter(console, static_cast<std::uint8_t>(c));
}

void putLine(TextConsole& console, std::string_view text) {
    putText(console, text);
    lineEnd(console);
}

void tabTo(TextConsole& console, int column) {
    // Counts from 0 and wraps at the row's width: column 85 becomes target 4, which is column 5,
    // and zero or less becomes column 1.
    const int target = (column > 0 ? column - 1 : 0) % screenColumns;
    const int position = console.column - 1;
    int blanks = target - position;
    // A target already passed is reached on the next row: from column 20 to column 10 the line
    // ends and nine blanks follow.
    if (target < position) {
        lineEnd(console);
        blanks = target;
    }
    for (int i = 0; i < blanks; ++i)
        writeGlyph(console, 32);
}

int readCell(const TextConsole& console, int row, int column) {
    checkBound(row >= 1 && row <= screenRows && column >= 1 && column <= screenColumns);
    const std::uint8_t code = console.cells[cellIndex(row, column)].character;
    // A cell holding code 0 reads as a blank.
    return code == 0 ? 32 : code;
}

// With a line end owed, this and cursorColumn tell where the next glyph will go: row 5, column 81
// reads as row 6, column 1. In row 24 the answer stays 24, because the window will scroll.
int cursorRow(const TextConsole& console) {
    if (console.column != pendingWrapColumn) return console.row;
    return console.row >= windowRows ? windowRows : console.row + 1;
}

int cursorColumn(const TextConsole& console) {
    return console.column == pendingWrapColumn ? 1 : console.column;
}

void hideKeyLine(TextConsole& console) {
    // Without this return, text that was printed in row 25 while the key line was off would be
    // wiped.
    if (!console.keyLineOn) return;
    console.keyLineOn = false;
    blankRow(console, screenRows);
}

void toggleKeyLine(TextConsole& console) {
    console.keyLineOn = !console.keyLineOn;
    if (console.keyLineOn)
        drawKeyLine(console);
    else
        blankRow(console, screenRows);
}

namespace {

// The first key of the queue, or "" when it is empty.
std::string takeFirstKey(TextConsole& console) {
    if (console.keys.empty()) return {};
    std::string key = std::move(console.keys.front());
    console.keys.pop_front();
    return key;
}

} // namespace

// Gives "" when no key has come. The terminal is asked only once the queue is empty.
std::string pollKey(TextConsole& console) {
    if (console.keys.empty()) platform::collectKeys(console.terminal, console.keys);
    return takeFirstKey(console);
}

namespace {

// After a wait: the screen again after a resize or a resume, and whole once a terminal that
// did not take a frame takes data again.
void redrawIfOwed(TextConsole& console) {
    platform::repaintIfDisturbed(console.terminal);
    if (platform::screenWantsDrawing(console.terminal)) flushScreen(console);
}

} // namespace

std::string drawScreenAndWaitForKey(TextConsole& console) {
    flushScreen(console);
    return waitForKeyPastScreen(console);
}

std::string waitForKeyPastScreen(TextConsole& console) {
    for (;;) {
        // Only the wait asks the system: it returns at once for bytes already waiting.
        if (console.keys.empty()) platform::takeReadKeys(console.terminal, console.keys);
        if (std::string key = takeFirstKey(console); !key.empty()) return key;
        // Checked after the queue, so keys typed before the input ended are still delivered first.
        if (console.terminal.inputEnded) return console.keyAtInputEnd;
        platform::waitForKeyBytesTimeoutOrFd(console.terminal);
        // The wait also ends for a resize or a resume, which the screen is drawn again for.
        redrawIfOwed(console);
    }
}

// Takes no key from the queue. The queue is checked again after collecting, since bytes already
// turned into keys would no longer end the wait.
void waitForKeyTimeoutOrWake(TextConsole& console, int timeoutMs, int wakeFd) {
    if (!console.keys.empty()) return;
    platform::collectKeys(console.terminal, console.keys);
    if (!console.keys.empty()) return;
    platform::waitForKeyBytesTimeoutOrFd(console.terminal, timeoutMs, wakeFd);
    redrawIfOwed(console);
}

void writeLinesPastScreen(const TextConsole& console, const std::vector<std::string>& lines) {
    platform::writeLinesAt(console.terminal, console.row, console.column, lines);
}

// Both places must be emptied: input the terminal side still holds, and keys already queued here.
void discardKeys(TextConsole& console) {
    platform::discardKeys(console.terminal);
    console.keys.clear();
}

platform::ScreenView screenViewOf(const TextConsole& console) {
    // The cursor is shown on column 80 while a line end is owed, since the screen has no column
    // 81.
    const bool pendingWrap = console.column == pendingWrapColumn;
    return platform::ScreenView{
        console.cells,         console.row,         pendingWrap ? screenColumns : console.column,
        console.cursorVisible, console.cursorShape, console.pendingBells};
}

void flushScreen(TextConsole& console) {
    platform::presentScreen(console.terminal, screenViewOf(console));
    // Reset once handed over, so that the next flush does not ring the same bells again.
    console.pendingBells = 0;
}

} // namespace console
