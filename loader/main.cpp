// vornload: the module loader.

#include "console/program_end.h"
#include "console/text_console.h"
#include "loader/loader_main.h"
#include "options/program_texts.h"


int main(int argc, char** argv) {
    const options::CommandLineReading reading =
        options::answerCommandLine(options::vornloadOptions, argc, argv); // --help, --version
    // The reading keeps flags as they were spelt, so each spelling is asked for separately.
    const listing::ListingChoice choice{options::flagGiven(reading, "--all") ||
                                        options::flagGiven(reading, "-a")};
    // Declared outside the try block so that the handler can still pass it to closeProgram, also
    // when openConsole itself threw.
    console::TextConsole console;
    try {
        console::openConsole(console);
        loader::loaderMain(console, choice);
    } catch (...) {
        return console::closeProgram(console, console::programEndOf(std::current_exception()),
                                     "VORNLOAD");
    }
}
