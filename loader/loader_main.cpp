/*
 * Shows the title screen, waits for a key and hands the console and the listing choice to the
 * browser.
 */
#include "loader/loader_main.h"

#include "console/text_console.h"
#include "loader/browser.h"

namespace loader {

void showTitleScreen(console::TextConsole& console) {
    console::clearScreen(console);
    console::setColour(console, 3, 1);
    // Column 35 for 11 characters, 32 for 17 and 38 for 5 all centre on column 40.
    console::locate(console, 1, 35, 1);
    console::putLine(console, "VORN LOADER");
    console::setColour(console, 15, 0);
    console::locate(console, 2, 32, 1);
    console::putLine(console, "BY HALVENMOORWICK");
    console::locate(console, 23, 38, 1);
    console::putLine(console, "<KEY>");
}

void loaderMain(console::TextConsole& console, listing::ListingChoice choice) {
    showTitleScreen(console);
    console::drawScreenAndWaitForKey(console);
    // Must not return, as loaderMain is declared noreturn.
    runBrowser(console, choice);
}

} // namespace loader
