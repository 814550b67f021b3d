// Which arguments the programs answer themselves, which they refuse and which they pass on.

#include "options/command_line.h"
#include "options/program_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using options::CommandLineAnswer;

// Arguments are read from left to right and the first one that settles the matter wins. For vorn,
// "--version --bogus" answers version, while "--bogus --help" is refused before the help is
// reached. An option that takes a value consumes the next argument whatever it looks like, so
// "--output --help song.mod" runs with "--help" as the value. After "--" nothing counts as an
// option any more, which is why "-x" passes there.
TEST(OptionsCommandLine, TheFirstOptionThatMattersDecides) {
    const struct {
        // A reference, so that each row reads the program's own option table. The same argument
        // can end differently by table: "--bogus" is passed over for vornload and refused for
        // vorn.
        const options::ProgramOptions& program;
        // Without the program's own name: an empty list is a start with no arguments at all.
        std::vector<const char*> arguments;
        CommandLineAnswer answer;
        // Compared in the other rows too, so an answer of run, help or version has to leave the
        // reading's argument empty.
        const char* argument; // the option a refusal names
    } cases[] = {
        {options::vornloadOptions, {}, CommandLineAnswer::run, ""},
        {options::vornloadOptions, {"--help"}, CommandLineAnswer::help, ""},
        {options::vornloadOptions, {"stray", "--version"}, CommandLineAnswer::version, ""},
        {options::vornloadOptions, {"--help", "--version"}, CommandLineAnswer::help, ""},
        {options::vornloadOptions, {"--version", "--help"}, CommandLineAnswer::version, ""},
        // The loader and the configuration program ignore what they do not know.
        {options::vornloadOptions, {"--bogus", "-x"}, CommandLineAnswer::run, ""},
        {options::vorncfgOptions, {"--output"}, CommandLineAnswer::run, ""},
        {options::vorncfgOptions, {"--", "--help"}, CommandLineAnswer::run, ""},
        {options::vorncfgOptions, {"-help"}, CommandLineAnswer::run, ""},
        {options::vornOptions, {"song.mod"}, CommandLineAnswer::run, ""},
        {options::vornOptions, {"--output", "song.wav", "song.mod"}, CommandLineAnswer::run, ""},
        {options::vornOptions, {"song.mod", "--output", "-song"}, CommandLineAnswer::run, ""},
        {options::vornOptions, {"--output", "--help", "song.mod"}, CommandLineAnswer::run, ""},
        {options::vornOptions, {"song.mod", "--help"}, CommandLineAnswer::help, ""},
        {options::vornOptions, {"--version", "--bogus"}, CommandLineAnswer::version, ""},
        {options::vornOptions, {"--bogus", "--help"}, CommandLineAnswer::unknownOption, "--bogus"},
        {options::vornOptions, {"-x", "song.mod"}, CommandLineAnswer::unknownOption, "-x"},
        {options::vornOptions, {"song.mod", "-h"}, CommandLineAnswer::unknownOption, "-h"},
        {options::vornOptions, {"--"}, CommandLineAnswer::run, ""},
        // The loader's --all reaches vorn ahead of the name.
        {options::vornOptions, {"--all", "song.mod"}, CommandLineAnswer::run, ""},
        {options::vornOptions, {"-a", "song.mod"}, CommandLineAnswer::run, ""},
        {options::vornOptions, {"--all", "--bogus"}, CommandLineAnswer::unknownOption, "--bogus"},
        {options::vornOptions, {"---"}, CommandLineAnswer::unknownOption, "---"},
        {options::vornOptions, {"--", "-x"}, CommandLineAnswer::run, ""},
        {options::vornOptions, {"--output"}, CommandLineAnswer::missingValue, "--output"},
        {options::vornOptions,
         {"song.mod", "--output"},
         CommandLineAnswer::missingValue,
         "--output"},
        {options::vornOptions, {"--output", "", "song.mod"}, CommandLineAnswer::missingValue,
         "--output"},
        // What the loader passes: a module folder and the 12 cells, never an option, even
        // when the folder's name or the file's begins with a dash.
        {options::vornOptions, {"-mods/SONG    .MOD"}, CommandLineAnswer::run, ""},
        {options::vornOptions, {"-X      .MOD"}, CommandLineAnswer::run, ""},
        {options::vornOptions, {"-SONG.MOD"}, CommandLineAnswer::run, ""},
        {options::vornOptions, {"-C:\\MODS\\SONG.MOD"}, CommandLineAnswer::run, ""},
        {options::vornOptions, {"-"}, CommandLineAnswer::run, ""},
        {options::vornOptions, {""}, CommandLineAnswer::run, ""},
    };
    for (const auto& c : cases) {
        // Brackets around each argument keep empty ones and those with spaces visible in a
        // failure: "--output", "", "song.mod" shows as [--output] [] [song.mod].
        std::string shown(c.program.name);
        for (const char* argument : c.arguments)
            shown += std::string(" [") + argument + "]";
        const options::CommandLineReading reading =
            options::readCommandLine(c.program, c.arguments);
        EXPECT_EQ(reading.answer, c.answer) << shown;
        EXPECT_EQ(reading.argument, c.argument) << shown;
    }
}

// The flag has to match as a whole word, so "--allx" does not set it. A stray word before it does
// not stop the search, but "--" does, since what follows is an operand.
TEST(OptionsCommandLine, AFlagCountsAmongTheOptionsOnly) {
    const struct {
        std::vector<const char*> arguments;
        bool given;
    } cases[] = {
        {{"--all"}, true},
        {{"stray", "--all"}, true},
        {{"--", "--all"}, false},
        {{"--allx"}, false},
        {{}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(options::flagGiven(options::readCommandLine(options::vornloadOptions, c.arguments),
                                     "--all"),
                  c.given)
            << c.arguments.size();
    // This needs vorn's table, where --output takes a value. That table knows --all as well, so
    // the flag can only be missing here because --output consumed it.
    const std::vector<const char*> valueTaken{"--output", "--all", "song.mod"};
    const options::CommandLineReading reading =
        options::readCommandLine(options::vornOptions, valueTaken);
    EXPECT_FALSE(options::flagGiven(reading, "--all")) << "the value of --output is no option";
    // Neither --output nor the value it took may stay behind among the operands, or the player
    // would take "--all" for a file.
    EXPECT_EQ(reading.operands, std::vector<std::string>{"song.mod"});
}

// What vorn is to run with: --output's value wherever it stands (the last one given), and
// the other arguments in order, everything after "--" among them.
TEST(OptionsCommandLine, ValuesAndTheOtherArgumentsAreKeptInOrder) {
    // An empty output stands for "not given". It cannot be mistaken for an empty value, because
    // the first test has --output with "" refused as a missing value. In the last row "--" is
    // itself the value, so it does not end the options and "m" is an ordinary operand.
    const struct {
        std::vector<const char*> arguments;
        const char* output;
        std::vector<std::string> operands;
    } cases[] = {
        {{"mods/SONG    .MOD"}, "", {"mods/SONG    .MOD"}},
        {{"--output", "a.wav", "mods/A", "B.MOD"}, "a.wav", {"mods/A", "B.MOD"}},
        {{"mods/A", "--output", "a.wav", "B.MOD"}, "a.wav", {"mods/A", "B.MOD"}},
        {{"--output", "a.wav", "--output", "b.wav", "m"}, "b.wav", {"m"}},
        {{"--", "--output", "x.wav"}, "", {"--output", "x.wav"}},
        {{"--output", "--", "m"}, "--", {"m"}},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const char* argument : c.arguments)
            shown += std::string(" [") + argument + "]";
        const options::CommandLineReading reading =
            options::readCommandLine(options::vornOptions, c.arguments);
        // Even the row with "--output" after "--" has to run: there it is an operand and needs no
        // value.
        EXPECT_EQ(reading.answer, CommandLineAnswer::run) << shown;
        EXPECT_EQ(options::optionValue(reading, "--output"), c.output) << shown;
        EXPECT_EQ(reading.operands, c.operands) << shown;
    }
}

// vorn's number options take what openmpt123's take: factors from 0.25 to 4, a separation
// from 0 to 200 percent, filters of 1, 2, 4 or 8 taps; decimal numbers only, and the value
// read back is the number given.
TEST(OptionsCommandLine, NumberOptionsTakeTheirRangeOnly) {
    // Both ends of a range belong to it: 0.25 and 4 are taken, 0.2 and 4.01 are not. Forms that
    // C's strtod would accept, such as "inf", "nan", "1e0" and "0x1", are refused, as is trailing
    // text like "1.25x". "50.5" lies within the range for --stereo and is still refused, so that
    // option takes whole numbers only.
    const struct {
        const char* option;
        const char* value;
        bool taken;
        // The 0 in refused rows is a filler that is not compared.
        double read; // when taken
    } cases[] = {
        {"--tempo", "1.25", true, 1.25},  {"--tempo", "0.25", true, 0.25},
        {"--tempo", "4", true, 4},        {"--tempo", ".5", true, 0.5},
        {"--tempo", "0.2", false, 0},     {"--tempo", "4.01", false, 0},
        {"--tempo", "0", false, 0},       {"--tempo", "-1", false, 0},
        {"--tempo", "1,25", false, 0},    {"--tempo", "1.25x", false, 0},
        {"--tempo", "inf", false, 0},     {"--tempo", "nan", false, 0},
        {"--tempo", "1e0", false, 0},     {"--tempo", "0x1", false, 0},
        {"--pitch", "0.8", true, 0.8},    {"--pitch", "5", false, 0},
        {"--stereo", "0", true, 0},       {"--stereo", "200", true, 200},
        {"--stereo", "50", true, 50},     {"--stereo", "201", false, 0},
        {"--stereo", "50.5", false, 0},   {"--stereo", "-0.5", false, 0},
        {"--filter", "1", true, 1},       {"--filter", "2", true, 2},
        {"--filter", "4", true, 4},       {"--filter", "8", true, 8},
        {"--filter", "3", false, 0},      {"--filter", "0", false, 0},
        {"--filter", "16", false, 0},     {"--filter", "1.5", false, 0},
    };
    for (const auto& c : cases) {
        // The song makes the command line complete, so the number alone decides between run and
        // badNumber.
        const std::vector<const char*> arguments{c.option, c.value, "song.mod"};
        const options::CommandLineReading reading =
            options::readCommandLine(options::vornOptions, arguments);
        SCOPED_TRACE(std::string(c.option) + " " + c.value);
        if (c.taken) {
            EXPECT_EQ(reading.answer, CommandLineAnswer::run);
            // The fallback of -1 lies outside all the ranges, so an option that was not stored
            // cannot pass for one that was. The comparison is exact: reading "0.8" through a float
            // would give about 0.80000001 and fail.
            EXPECT_EQ(options::numberValue(reading, c.option, -1), c.read);
        } else {
            EXPECT_EQ(reading.answer, CommandLineAnswer::badNumber);
            // A refusal names the option, not the value: "--tempo 4.01" reports "--tempo".
            EXPECT_EQ(reading.argument, c.option);
        }
    }
    // With the option absent, numberValue hands back the caller's fallback, here 1.
    const std::vector<const char*> none{"song.mod"};
    EXPECT_EQ(options::numberValue(options::readCommandLine(options::vornOptions, none), "--tempo", 1),
              1);
}

} // namespace
