#pragma once
// The terminal around the player: its settings are saved before the player runs and put back
// afterwards however the player ended (some players leave echo off when they are killed), and
// vorn's messages wait for a key there so that they are read before the loader redraws.

#include <cstddef>
#include <string>
#include <string_view>
#include <termios.h>

namespace player {

struct PlayerTerminal {
    int fd = -1; // the controlling terminal, or standard input when that is one; -1 for none
    bool ownsFd = false;
    bool saved = false;
    termios settings{};

    PlayerTerminal() = default;
    PlayerTerminal(const PlayerTerminal&) = delete;
    PlayerTerminal& operator=(const PlayerTerminal&) = delete;
    ~PlayerTerminal(); // puts the saved settings back
};

// Opens /dev/tty (or takes standard input when it is a terminal) and saves its settings.
void openPlayerTerminal(PlayerTerminal& terminal);

// Puts the settings back that openPlayerTerminal saved.
void restoreSettings(const PlayerTerminal& terminal);

// The widest line a message has: an 80-column terminal would break a longer one mid-word,
// and its last column stays free for terminals that move to the next line on filling it.
inline constexpr std::size_t messageColumns = 79;

// The text with every line longer than messageColumns characters (of UTF-8) broken at its
// last blank that fits, or, for a word as long as a line (a long path), where it overflows.
std::string fitToColumns(std::string_view text);

// Writes text, its lines ended by "\n" and fitted to the columns, to the terminal (each line
// end as CR LF, so that it reads right whatever mode the terminal is in), or to standard
// error without a terminal.
void writeMessage(const PlayerTerminal& terminal, std::string_view text);

// "Press any key to return", then one key read in raw mode, the settings restored after.
// Without a terminal nothing is written and nothing waited for.
void waitForAnyKey(const PlayerTerminal& terminal);

} // namespace player
