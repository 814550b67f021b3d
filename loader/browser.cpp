/*
 * Reads the settings once, then alternates between drawing the page the state names and handling
 * keys on it. One BrowserState lives through all passes, so a page or highlight asked for by a key
 * reaches the next drawing.
 */
#include "loader/browser.h"

#include "loader/browser_keys.h"
#include "loader/browser_screen.h"
#include "loader/report_hints.h"
#include "settings/settings.h"

namespace loader {

void runBrowser(console::TextConsole& console, listing::ListingChoice choice) {
    settings::Settings read;
    try {
        read = settings::readSettings();
    } catch (console::ProgramEnd& end) {
        hintAtSettingsFailure(end);
        throw;
    }
    ColourTable colourA{};
    ColourTable colourB{};
    for (int i = 1; i <= 20; ++i) {
        colourA[static_cast<std::size_t>(i)] = static_cast<float>(i);
        colourB[static_cast<std::size_t>(i)] = static_cast<float>(i);
    }
    BrowserState state;
    state.choice = choice;
    for (;;) {
        try {
            drawBrowserScreen(console, state, read.modPath, colourA, colourB);
        } catch (console::ProgramEnd& end) {
            hintAtListingFailure(end, read.modPath, choice);
            throw;
        }
        // A ProgramEnd that leaves the key loop gets no listing hint, as this call stands outside
        // the try.
        browserKeyLoop(console, state, read.modPath, read.playerPath, colourA, colourB);
    }
}

} // namespace loader
