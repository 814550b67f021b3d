#pragma once
// The text console both programs are written against: a 25 x 80 cell buffer that is the
// truth of the screen, a cursor, the current colours, and a keyboard buffer.

#include "console/screen_cell.h"
#include "platform/terminal/terminal.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// The cursor's shape while it is shown: the terminal's own, or the two of the answer editor.
using CursorShape = platform::CursorShape;

struct TextConsole {
    ScreenCells cells{};
    int row = 1;    // 1-25
    int column = 1; // 1-81; 81 is the pending wrap after column 80
    int foreground = 7;
    int background = 0;
    int border = 0;
    std::uint8_t attribute = 7;
    bool cursorVisible = false;
    bool keyLineOn = false;
    CursorShape cursorShape = CursorShape::original;
    int pendingBells = 0; // rung with the next screen update, in order with the text

    // Key texts already decoded, oldest first. Tests fill it directly.
    std::deque<std::string> keys;
    // What a key wait returns once the input has ended for good (detached console, hang-up):
    // Esc for the loader, the break for the configuration program.
    std::string keyAtInputEnd = "\x1b";

    // The end of the note that sounds, if any.
    std::chrono::steady_clock::time_point toneEnds{};

    platform::Terminal terminal; // detached (fd -1) until openConsole
};

// Takes the controlling terminal for the screen and the keyboard, until the program ends.
// Without one the console runs detached: nothing is drawn, keys come from standard input.
// With plainText the program writes plain text (messages) first, where the terminal's
// cursor is; beginScreen then starts the screen.
void openConsole(TextConsole& console, bool plainText = false);
void beginScreen(TextConsole& console);
// Around a child process that a program showing plain text runs: the terminal goes back to
// the mode it was found in, and afterwards to raw mode again, whatever mode the child left.
void releaseForChild(TextConsole& console);
void reclaimAfterChild(TextConsole& console);
// Whether the console runs without a terminal, so that nothing it draws is seen.
bool detached(const TextConsole& console);

void clearScreen(TextConsole& console);
// At least one of the three must be given.
void setColour(TextConsole& console, std::optional<int> foreground,
               std::optional<int> background = std::nullopt,
               std::optional<int> border = std::nullopt);
void locate(TextConsole& console, std::optional<int> row, std::optional<int> column,
            std::optional<int> visible = std::nullopt);
void putText(TextConsole& console, std::string_view text);
void putLine(TextConsole& console, std::string_view text);
void tabTo(TextConsole& console, int column);
int readCell(const TextConsole& console, int row, int column);
int cursorRow(const TextConsole& console);
int cursorColumn(const TextConsole& console);
void hideKeyLine(TextConsole& console);
void toggleKeyLine(TextConsole& console);

// Takes the next key text out of the keyboard buffer without waiting: empty, one byte, or
// 0 followed by a scan code.
std::string pollKey(TextConsole& console);
// Shows the screen, sleeps until a key arrives and returns what pollKey would have returned.
std::string drawScreenAndWaitForKey(TextConsole& console);
// The same, leaving the terminal as it is: for waits after text was written past the console.
std::string waitForKeyPastScreen(TextConsole& console);
// Sleeps until a key arrives (pollKey then has it), timeoutMs passes (-1 for no limit) or
// wakeFd (-1 for none) becomes readable, in one wait; after a resize or a resume the screen
// is drawn again. Returns at once when keys are waiting.
void waitForKeyTimeoutOrWake(TextConsole& console, int timeoutMs, int wakeFd = -1);

// Writes lines of code page 437 text on the terminal from the console cursor on, a row of
// the screen at a time, past the cell buffer, which knows nothing of them: for words below
// what a child process left, before the full redraw that follows it.
void writeLinesPastScreen(const TextConsole& console, const std::vector<std::string>& lines);
// Throws away every key typed ahead.
void discardKeys(TextConsole& console);

// The cell buffer and cursor as the terminal is to show them: the cursor at column 80 while
// a wrap is pending.
platform::ScreenView screenViewOf(const TextConsole& console);

// Shows the cell buffer and cursor on the terminal, sending only what changed.
void flushScreen(TextConsole& console);

} // namespace console
