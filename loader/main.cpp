// vornload: the module loader.

#include "console/program_end.h"
#include "console/text_console.h"
#include "loader/loader_main.h"
#include "options/program_texts.h"

int main(int argc, char** argv) {
    options::answerCommandLine(options::vornloadOptions, argc, argv); // --help, --version
    console::TextConsole console;
    try {
        console::openConsole(console);
        loader::loaderMain(console);
    } catch (...) {
        return console::closeProgram(console, console::programEndOf(std::current_exception()),
                                     "VORNLOAD");
    }
}
