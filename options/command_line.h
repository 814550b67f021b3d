#pragma once
// The options every program answers before it opens the terminal: --help and --version print
// on standard output and end the program, so they work in a pipe, in a script or on a
// terminal that must not be disturbed.

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace options {

// A value option that takes a number: from lowest to highest, a whole one when whole is set,
// and then one of only when only is not empty.
struct NumberRange {
    std::string_view option;
    double lowest = 0;
    double highest = 0;
    bool whole = false;
    std::vector<double> only = {};
    std::string_view takes = {}; // what the message says it takes: "a factor from 0.25 to 4"
};

struct ProgramOptions {
    std::string_view name;  // as the messages begin: "vorn"
    std::string_view usage; // the synopsis after "Usage: "
    std::string_view help;  // the rest of the --help text, its lines ended by "\n"
    // Options of the program's own that take the next argument as their value.
    std::vector<std::string_view> valueOptions;
    // Whether an unknown option is a mistake; otherwise every other argument is left alone.
    bool refusesUnknownOptions = false;
    // Options of the program's own that take no value, each spelling.
    std::vector<std::string_view> flagOptions = {};
    // The value options whose value is a number, and which.
    std::vector<NumberRange> numberOptions = {};
};

enum class CommandLineAnswer { run, help, version, unknownOption, missingValue, badNumber };

struct CommandLineReading {
    CommandLineAnswer answer = CommandLineAnswer::run;
    std::string argument; // the option that is unknown, lacks its value or has a bad number
    // When the program is to run: each value option given with its value, in order, and the
    // other arguments in order ("--" left out).
    std::vector<std::pair<std::string, std::string>> values;
    std::vector<std::string> operands;
    std::vector<std::string> flags; // the flag options given, as spelt
};

// The value of the option the last time it was given; empty when it was not.
std::string optionValue(const CommandLineReading& reading, std::string_view option);

// The number option's value the last time it was given; fallback when it was not. Read after
// readCommandLine has checked it.
double numberValue(const CommandLineReading& reading, std::string_view option, double fallback);

// arguments are those after the program's name. The first of --help, --version, an unknown
// option, a value option at the end or with an empty value, or a number option whose value is
// not one it takes, decides; "--" ends the options.
// An argument is an option when it is a dash followed by letters, digits and dashes only:
// every name the loader passes holds a dot or a blank, so a module folder beginning with "-"
// is no option.
CommandLineReading readCommandLine(const ProgramOptions& program,
                                   std::span<const char* const> arguments);

// Whether the flag option was given in this spelling among the options (before "--").
bool flagGiven(const CommandLineReading& reading, std::string_view flag);

// Reads the command line and answers it: the help or version text on standard output, or a
// one-line usage message on standard error, and the program ends there (status 0 for the
// texts, 2 for a mistake). Returns when the program is to run. Called first thing in main,
// when nothing is open that an end would have to close; the reading says what to run.
CommandLineReading answerCommandLine(const ProgramOptions& program, int argc,
                                     const char* const* argv);

} // namespace options
