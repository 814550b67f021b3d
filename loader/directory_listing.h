#pragma once
// The DOS-style directory listing that the browser reads its file names back from: a
// header with the current directory of the pattern's drive, the matching entries in fields
// of 18 cells, four to a row, and the free space.

#include "listing/listing_rules.h"
#include "platform/file_system/dos_file_system.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace console {
struct TextConsole;
}

namespace loader {

// The failure a pattern that cannot be resolved is reported with: 64 "Bad file name" for a
// broken rule, 68 "Device unavailable" for a drive that cannot be read; 0 for none.
int failureOf(platform::DosError error);

inline constexpr std::size_t entriesPerRow = 4;

// Writes the listing at the cursor and leaves the cursor at column 1 of the row below the
// free-space line. Raises 64 or 68 before anything is written, and 53 after the header
// when nothing matches.
void showDirectoryListing(console::TextConsole& console, std::string_view pattern);

// A listing that would not leave room for the browser's help text below it on the screen
// is shown a page at a time: up to this many entries it is one page, as before...
inline constexpr std::size_t mostEntriesOnOnePage = 67;
// ...and with more, page k holds the entries from number entriesPerPage * (k - 1) + 1 on.
inline constexpr std::size_t entriesPerPage = 64;

// One entry written on a page: the file it stands for, as the search found it.
struct ListedName {
    std::string hostName;
    std::string dosName;
    bool folder = false; // a folder the listing of every module file enters, ".." included
    std::string facts{}; // what the index knows of it for row 25, code page 437; empty for nothing
};

// The name of the entry that stands for the folder above, first in the listing of a folder
// below modPath.
inline constexpr std::string_view parentFolderName = "..";

struct ListedPage {
    std::size_t shown = 0;     // entries written on this page
    std::size_t pageCount = 0; // pages of the whole listing
    std::string hostDirectory; // the folder searched
    std::vector<ListedName> names; // of the entries written, in their order
};

// The listing with the entries of one page only (counted from 1) that the choice lists; the
// header, the empty row after a full last row and the free-space line as for any listing. A
// page past the last shows no entries. The entries of other pages are only counted.
// The listing of every module file shows "<DIR> " for every folder, whatever its other
// attributes, and its header names the folder listed rather than the current directory;
// below modPath (parentEntry) its first entry is "..", and a folder with nothing else in it
// is no failure.
ListedPage showListingPage(console::TextConsole& console, std::string_view pattern,
                           std::size_t page, listing::ListingChoice choice = {},
                           bool parentEntry = false);

} // namespace loader
