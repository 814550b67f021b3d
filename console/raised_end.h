#pragma once
// The ends a program's code raises: each throws a ProgramEnd that only the program's main
// catches, so that every open file and every other resource is released on the way out.
// (What main then does with it is in program_end.h.)

#include <cstdint>
#include <string>

namespace console {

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

} // namespace console
