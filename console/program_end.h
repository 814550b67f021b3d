#pragma once
// The three ends of a program: normal, after a failure, and after a break. Each of them
// throws a ProgramEnd that only the program's main catches, so that every open file and
// every other resource is released on the way out; closeProgram then writes the report,
// waits for the key where it must and puts the terminal back.

#include "platform/terminal/terminal_signals.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace console {

struct TextConsole;

enum class EndKind : std::uint8_t { normal, failure, userBreak };

struct ProgramEnd {
    EndKind kind = EndKind::normal;
    int exitCode = 0;
    int failure = 0;           // the failure number of EndKind::failure
    std::uint32_t address = 0; // where it was raised: printed as XXXX:XXXX
    // A line of code page 437 text under a failure's report: what the user can do about it.
    // Set by the program on the failure's way out, where the cause is known; empty for none.
    std::string hint = {};
};

[[noreturn]] void endProgram(int exitCode);
// The place in the code that raises a failure, which fixes the address its report shows.
// (The builtins rather than std::source_location, which not every compiler here supports.)
struct CodePlace {
    const char* file = __builtin_FILE();
    unsigned line = __builtin_LINE();
};

[[noreturn]] void raiseFailure(int failure, CodePlace where = {});
[[noreturn]] void reportBreak();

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
