// vorncfg: asks for the module directory and the player directory and writes vornload.cfg.

#include "config/config_main.h"
#include "console/program_end.h"
#include "console/text_console.h"
#include "options/program_texts.h"

#include <exception>

int main(int argc, char** argv) {
    options::answerCommandLine(options::vorncfgOptions, argc, argv); // --help, --version
    console::TextConsole console;
    // Input that ends while an answer is awaited breaks off the dialogue, as Ctrl+C does.
    console.keyAtInputEnd = "\x03";
    try {
        console::openConsole(console);
        config::configMain(console);
    } catch (...) {
        // A ProgramEnd as thrown; running out of memory becomes failure 7.
        return console::closeProgram(console, console::programEndOf(std::current_exception()),
                                     "VORNCFG ");
    }
}
