#include "loader/browser.h"

#include "settings/settings.h"
#include "loader/browser_keys.h"
#include "loader/browser_screen.h"

namespace loader {

void runBrowser(console::TextConsole& console) {
    const settings::Settings read = settings::readSettings();
    ColourTable colourA{};
    ColourTable colourB{};
    for (int i = 1; i <= 20; ++i) {
        colourA[static_cast<std::size_t>(i)] = static_cast<float>(i);
        colourB[static_cast<std::size_t>(i)] = static_cast<float>(i);
    }
    BrowserState state;
    for (;;) {
        drawBrowserScreen(console, state, read.modPath, colourA, colourB);
        browserKeyLoop(console, state, read.modPath, read.playerPath, colourA);
    }
}

} // namespace loader
