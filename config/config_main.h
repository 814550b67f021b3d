#pragma once
// The configuration program: a banner and a hint, the two questions, the settings file.

#include "console/text_console.h"

namespace config {

// Runs the dialogue and ends the program; never returns.
[[noreturn]] void configMain(console::TextConsole& console);

} // namespace config
