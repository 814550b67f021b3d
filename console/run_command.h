#pragma once
// Running a command line through the command interpreter.

#include <string>
#include <string_view>
#include <vector>

namespace console {

struct TextConsole;

// The longest command line the interpreter takes.
inline constexpr std::size_t longestCommandLine = 124;

// Runs a command through the command interpreter named by COMSPEC (/bin/sh when it is not
// set) and waits for it; the interpreter's exit status is returned, never a failure (the
// exit code, or 128 plus the number of the signal that ended it). commandLine is the
// command as the user would type it and is what the length limit counts; what runs is
// `words` (the program, then its arguments), handed to the interpreter as positional
// parameters of a fixed script, so that no byte of them (blanks, quotes, $, ;) is ever read
// as interpreter syntax. Without a program word it is an illegal function call.
int runCommand(TextConsole& console, std::string_view commandLine,
               const std::vector<std::string>& words);
// The same, handing back the last line the program left for its parent
// (platform/terminal/lifeline.h), empty for none.
int runCommand(TextConsole& console, std::string_view commandLine,
               const std::vector<std::string>& words, std::string& answer);

} // namespace console
