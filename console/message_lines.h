#pragma once
// Messages as lines of UTF-8 text below whatever the terminal shows, for a program that has
// no screen up (vorn's reasons why a file cannot be played): fitted to an 80-column
// terminal, written on the terminal, or on standard error without one.

#include <cstddef>
#include <string>
#include <string_view>

namespace console {

struct TextConsole;

// The widest line a message has: an 80-column terminal would break a longer one mid-word,
// and its last column stays free for terminals that move to the next line on filling it.
inline constexpr std::size_t messageColumns = 79;

// The text with every line longer than messageColumns characters (of UTF-8) broken at its
// last blank that fits, or, for a word as long as a line (a long path), where it overflows.
std::string fitToColumns(std::string_view text);

// Writes text, its lines ended by "\n" and fitted to the columns, to the terminal (each line
// end as CR LF, so that it reads right whatever mode the terminal is in), or to standard
// error without a terminal.
void writeMessage(const TextConsole& console, std::string_view text);

// Writes the prompt and waits for one key (the bytes of an arrow key are one key), then
// starts a new line. Without a terminal nothing is written and nothing waited for.
void awaitKeyAfterMessage(TextConsole& console, std::string_view prompt);

} // namespace console
