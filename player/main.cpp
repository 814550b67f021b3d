/*
 * Turns the command line and the environment into a VornRequest and a PlayerEnvironment, then lets
 * vornMain do the work and returns its result as the exit status. With --index, indexTrees gets
 * the operands instead, and the program ends without opening a console.
 */
#include "console/text_console.h"
#include "options/program_texts.h"
#include "platform/file_system/handed_over_file.h"
#include "player/files/index_trees.h"
#include "player/vorn_main.h"

#include <cstdlib>

int main(int argc, char** argv) {
    const options::CommandLineReading reading =
        options::answerCommandLine(options::vornOptions, argc, argv); // --help, --version
    player::VornRequest request;
    request.outputPath = options::optionValue(reading, "--output");
    request.subsong = options::optionValue(reading, "--subsong");
    request.allModules = options::flagGiven(reading, "--all");
    request.resume = options::flagGiven(reading, "--resume");
    // Kept apart from the value: controls holds the default when the option is missing, so a
    // default typed by hand would otherwise look the same as none.
    request.stereoGiven = !options::optionValue(reading, "--stereo").empty();
    request.filterGiven = !options::optionValue(reading, "--filter").empty();
    request.level = options::flagGiven(reading, "--level");
    const player::PlayControls defaults;
    const auto whole = [&](std::string_view option, int fallback) {
        return static_cast<int>(options::numberValue(reading, option, fallback));
    };
    request.controls = {player::factorSteps(options::numberValue(reading, "--tempo", 1)),
                        player::factorSteps(options::numberValue(reading, "--pitch", 1)),
                        whole("--stereo", defaults.stereoPercent),
                        whole("--filter", defaults.interpolationTaps)};
    // The shell splits an unquoted name at its blanks; joining the words with one blank makes My
    // Song.mod a single name again. A run of several blanks comes back as one, and the separate
    // words stay available in request.words.
    for (const std::string& word : reading.operands)
        request.module += (request.module.empty() ? "" : " ") + word;
    request.words = reading.operands;
    // Before the console: the index is filled with plain lines, the terminal left as it is.
    if (options::flagGiven(reading, "--index"))
        return player::indexTrees({reading.operands, options::flagGiven(reading, "--verbose"),
                                   options::flagGiven(reading, "--loudness"),
                                   std::getenv("XDG_CACHE_HOME"), std::getenv("HOME")});
    // Messages may come first, where the loader left the cursor; the screen only once a song
    // plays.
    console::TextConsole console;
    console::openConsole(console, true);
    // request.module must be complete by now, since the handed-over file is looked up by it;
    // without one, the path is empty and findHostFile resolves the argument itself.
    const player::PlayerEnvironment environment{
        std::getenv("VORN_PLAYER"), std::getenv("XDG_STATE_HOME"), std::getenv("HOME"),
        platform::takeHandedOverFile(request.module).value_or(""), std::getenv("XDG_CACHE_HOME")};
    return player::vornMain(request, environment, console);
}
