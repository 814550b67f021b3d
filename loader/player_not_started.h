#pragma once
// A player the command interpreter could not start (no vorn in the player folder, a vorn
// that may not be run): what the interpreter printed stays on the screen, a few lines below
// it name the program and the setting to change, and a key is awaited before the browser is
// drawn again, so that the failure does not pass for a player that ended at once.

#include <string>
#include <string_view>

namespace console {
struct TextConsole;
}

namespace loader {

// Whether the interpreter's status says that it could not start the program: 126 or 127,
// with no file it could run found as it looks for one. A player that did run and ended with
// one of these statuses itself has said why on its own.
bool playerNotStarted(int status, const std::string& hostProgram);

// program and playerPath as the command line and the settings have them, in code page 437.
void reportPlayerNotStarted(console::TextConsole& console, std::string_view program,
                            std::string_view playerPath);

} // namespace loader
