// vornload: the module loader.

#include "console/program_end.h"
#include "console/text_console.h"
#include "loader/loader_main.h"
#include "options/program_texts.h"

#include <span>

int main(int argc, char** argv) {
    options::answerCommandLine(options::vornloadOptions, argc, argv); // --help, --version
    const std::span<const char* const> arguments(argv + 1, static_cast<std::size_t>(argc - 1));
    const listing::ListingChoice choice{
        options::flagGiven(options::vornloadOptions, arguments, "--all") ||
        options::flagGiven(options::vornloadOptions, arguments, "-a")};
    console::TextConsole console;
    try {
        console::openConsole(console);
        loader::loaderMain(console, choice);
    } catch (...) {
        return console::closeProgram(console, console::programEndOf(std::current_exception()),
                                     "VORNLOAD");
    }
}
