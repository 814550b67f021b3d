#pragma once
// The browser: the listing of the module files, the highlight, the keys and the launches.

namespace console {
struct TextConsole;
}

#include "listing/listing_rules.h"

namespace loader {

// Reads the settings once, then draws the browser screen and handles keys until Esc.
[[noreturn]] void runBrowser(console::TextConsole& console, listing::ListingChoice choice);

} // namespace loader
