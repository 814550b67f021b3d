#pragma once
// Lines written straight to the terminal, outside the screen the renderer keeps: for text
// that follows what a child process left there.

#include "platform/terminal/terminal.h"

#include <string>
#include <vector>

namespace platform {

// Writes the lines of code page 437 text as UTF-8 from row, column on, starting on a fresh
// line where column is past the first. The terminal does not wrap while the program has it,
// so each line is cut into rows of the screen's width. Nothing when the terminal is detached.
void writeLinesAt(const Terminal& terminal, int row, int column,
                  const std::vector<std::string>& lines);

} // namespace platform
