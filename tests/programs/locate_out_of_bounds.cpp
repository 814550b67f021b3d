// Writes a line in blinking yellow on blue, then calls locate(0, 1), which ends the program
// with a failure report.

#include "console/program_end.h"
#include "console/text_console.h"

int main() {
    console::TextConsole console;
    try {
        console::openConsole(console);
        console::clearScreen(console);
        console::setColour(console, 14 + 16, 1);
        console::putLine(console, "before the failure");
        console::locate(console, 0, 1);
    } catch (...) {
        return console::closeProgram(console, console::programEndOf(std::current_exception()),
                                     "LOCATE  ");
    }
}
