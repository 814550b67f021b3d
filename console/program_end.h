#pragma once
// The three ends of a program: normal, after a failure, and after a break, raised as a
// ProgramEnd (raised_end.h) that only the program's main catches; closeProgram then writes
// the report, waits for the key where it must and puts the terminal back.

#include "console/raised_end.h"
#include "platform/terminal/terminal_signals.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace console {

struct TextConsole;

// Until called again with nullptr, an end by a signal also removes the file at path: a
// temporary file that no end may leave behind (the other ends remove it on their way out).
// The string stays alive meanwhile.
void removeAtSignalEnd(const char* path);

// While one lives, a signal that asks the program to end (SIGTERM, SIGHUP, SIGINT, SIGQUIT)
// waits until it is gone: for steps that an end must not come between.
using HeldEndingSignals = platform::HeldEndingSignals;

// The message of a failure number, "Unprintable error" for a number without one.
std::string_view failureMessage(int failure);

// What an exception that reached main means: a ProgramEnd as thrown, running out of memory
// as failure 7, anything else as a failure without a message of its own.
ProgramEnd programEndOf(std::exception_ptr exception);

// The closing steps: writes the failure or break report to standard output, waits for a key
// when both standard input and output are terminals, stops the tone, restores the terminal.
// moduleName is the program's name as the report shows it, exactly 8 characters.
// Returns the exit code for main.
int closeProgram(TextConsole& console, const ProgramEnd& end, std::string_view moduleName);

} // namespace console
