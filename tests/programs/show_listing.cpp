// Clears the screen, prints the directory listing of the pattern given as the argument
// ("*.*" without one), waits for a key and ends, so the listing can be seen in a terminal.

#include "console/program_end.h"
#include "console/text_console.h"
#include "loader/directory_listing.h"

#include <string_view>

int main(int argc, char** argv) {
    console::TextConsole console;
    try {
        console::openConsole(console);
        console::clearScreen(console);
        loader::showDirectoryListing(console, argc > 1 ? std::string_view(argv[1]) : "*.*");
        console::drawScreenAndWaitForKey(console);
        console::endProgram(0);
    } catch (...) {
        return console::closeProgram(console, console::programEndOf(std::current_exception()),
                                     "LISTING ");
    }
}
