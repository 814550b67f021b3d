#pragma once
// The DOS-style directory listing that the browser reads its file names back from: a
// header with the current directory of the pattern's drive, the matching entries in fields
// of 18 cells, four to a row, and the free space.

#include "platform/dos_file_system.h"

#include <string_view>

namespace console {
struct TextConsole;
}

namespace loader {

// The failure a pattern that cannot be resolved is reported with: 64 "Bad file name" for a
// broken rule, 68 "Device unavailable" for a drive that cannot be read; 0 for none.
int failureOf(platform::DosError error);

// Writes the listing at the cursor and leaves the cursor at column 1 of the row below the
// free-space line. Raises 64 or 68 before anything is written, and 53 after the header
// when nothing matches.
void showDirectoryListing(console::TextConsole& console, std::string_view pattern);

} // namespace loader
