#include "options/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace options {
namespace {

constexpr int usageStatus = 2;

bool isOption(std::string_view argument) {
    auto optionCharacter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-';
    };
    // A lone "-" is no option, nor is "-old.mod", because of its dot.
    return argument.size() > 1 && argument.front() == '-' &&
           std::all_of(argument.begin() + 1, argument.end(), optionCharacter);
}

// The whole text as a decimal number (no hexadecimal, no infinity, no exponent); nothing
// otherwise. Read by strtod once its characters are known good: the C++ library's reading of
// a double sets the rounding mode through the maths library, which vornload would then load.
// No program sets a locale, so the decimal point is ".".
std::optional<double> decimal(std::string_view text) {
    const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
    const auto digitCount = std::count_if(digits.begin(), digits.end(),
                                          [](char c) { return c >= '0' && c <= '9'; });
    const auto points = std::count(digits.begin(), digits.end(), '.');
    if (digitCount == 0 || points > 1 ||
        static_cast<std::size_t>(digitCount + points) != digits.size())
        return std::nullopt;
    const std::string whole(text);
    return std::strtod(whole.c_str(), nullptr);
}

bool takes(const NumberRange& range, std::string_view text) {
    const std::optional<double> number = decimal(text);
    if (!number || !(*number >= range.lowest && *number <= range.highest)) return false;
    // Cut to a whole number by a cast, within the range just checked: floor is the maths
    // library's where the compiler does not inline it.
    if (range.whole && static_cast<double>(static_cast<long long>(*number)) != *number)
        return false;
    return range.only.empty() ||
           std::find(range.only.begin(), range.only.end(), *number) != range.only.end();
}

const NumberRange* numberRangeOf(const ProgramOptions& program, std::string_view option) {
    for (const NumberRange& range : program.numberOptions)
        if (range.option == option) return &range;
    return nullptr;
}

// Standard output fails to take the text when it is a full disk or a closed descriptor; a
// script that saves the help would want to know.
int writeOut(const ProgramOptions& program, const std::string& text) {
    // Output may sit in the buffer after fputs succeeds, so a full disk can first show at the
    // flush.
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
    const std::string problem = std::string(program.name) +
                                ": cannot write to standard output: " + std::strerror(errno) + "\n";
    std::fputs(problem.c_str(), stderr);
    return 1;
}

} // namespace

CommandLineReading readCommandLine(const ProgramOptions& program,
                                   std::span<const char* const> arguments) {
    CommandLineReading reading;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--") {
            reading.operands.insert(reading.operands.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                    arguments.end());
            break;
        }
        if (argument == "--help") return {CommandLineAnswer::help, {}, {}, {}, {}};
        if (argument == "--version") return {CommandLineAnswer::version, {}, {}, {}, {}};
        if (std::find(program.valueOptions.begin(), program.valueOptions.end(), argument) !=
            program.valueOptions.end()) {
            // An empty value names nothing: --output "" would otherwise play instead of writing.
            if (i + 1 == arguments.size() || *arguments[i + 1] == '\0')
                return {CommandLineAnswer::missingValue, std::string(argument), {}, {}, {}};
            if (const NumberRange* range = numberRangeOf(program, argument);
                range && !takes(*range, arguments[i + 1]))
                return {CommandLineAnswer::badNumber, std::string(argument), {}, {}, {}};
            reading.values.emplace_back(argument, arguments[++i]);
            continue;
        }
        if (std::find(program.flagOptions.begin(), program.flagOptions.end(), argument) !=
            program.flagOptions.end()) {
            reading.flags.emplace_back(argument);
            continue;
        }
        if (program.refusesUnknownOptions && isOption(argument))
            return {CommandLineAnswer::unknownOption, std::string(argument), {}, {}, {}};
        reading.operands.emplace_back(argument);
    }
    return reading;
}

std::string optionValue(const CommandLineReading& reading, std::string_view option) {
    // Searched from the back so that the last one wins: "--subsong 1 --subsong 2" gives "2".
    for (auto given = reading.values.rbegin(); given != reading.values.rend(); ++given)
        if (given->first == option) return given->second;
    return {};
}

double numberValue(const CommandLineReading& reading, std::string_view option, double fallback) {
    return decimal(optionValue(reading, option)).value_or(fallback);
}

bool flagGiven(const CommandLineReading& reading, std::string_view flag) {
    return std::find(reading.flags.begin(), reading.flags.end(), flag) != reading.flags.end();
}

CommandLineReading answerCommandLine(const ProgramOptions& program, int argc,
                                     const char* const* argv) {
    const std::span<const char* const> arguments(argv + 1, argc > 1 ? argv + argc : argv + 1);
    CommandLineReading reading = readCommandLine(program, arguments);
    const std::string usage(program.usage);
    if (reading.answer == CommandLineAnswer::run) return reading;
    if (reading.answer == CommandLineAnswer::help)
        std::exit(writeOut(program, "Usage: " + usage + "\n" + std::string(program.help)));
    if (reading.answer == CommandLineAnswer::version)
        std::exit(writeOut(program, std::string(program.name) + " " + VORN_VERSION + "\n"));
    // Such an option holds only letters, digits and dashes, so it is shown as it came.
    std::string problem = reading.argument + " needs a value";
    if (reading.answer == CommandLineAnswer::unknownOption)
        problem = "unknown option " + reading.argument;
    if (reading.answer == CommandLineAnswer::badNumber)
        problem = reading.argument + " takes " +
                  std::string(numberRangeOf(program, reading.argument)->takes);
    std::fputs((std::string(program.name) + ": " + problem + " (usage: " + usage + ")\n").c_str(),
               stderr);
    std::exit(usageStatus);
}

} // namespace options
