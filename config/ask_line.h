#pragma once
// One question of the configuration program and its edited answer.

#include "console/text_console.h"

#include <string>
#include <string_view>

namespace config {

// Writes the prompt, a question mark and a blank, and reads an answer with the line editor
// until its value passes scanItem with nothing behind it; a refused answer is followed by
// "Redo from start" and the same question. Ctrl+C ends the program with the break report.
std::string askLine(console::TextConsole& console, std::string_view prompt);

} // namespace config
