#pragma once
// The loader's entry: the title screen, one key, then the browser.

namespace console {
struct TextConsole;
}

#include "listing/listing_rules.h"

namespace loader {

// Never returns: the program ends from the browser or through a failure.
[[noreturn]] void loaderMain(console::TextConsole& console, listing::ListingChoice choice);
void showTitleScreen(console::TextConsole& console);

} // namespace loader
