#pragma once
// Which files of the module folder the loader lists, in which order and under which names:
// the rules its pages are drawn by, for any program that is to follow the same listing.
// The order is the directory search's (host names in byte order), the names its DOS names.

#include "platform/file_system/dos_file_system.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace listing {

struct ListingChoice {
    bool allModules = false; // vornload --all: every file the player plays, not only *.mod
};

// The pattern the folder is searched with: modPath followed by "*.mod", or by "*.*" when
// every module file is listed.
std::string listingPattern(std::string_view modPath, ListingChoice choice);

// The text after a host name's last dot, in lower case; empty for a name without a dot.
std::string lowerExtension(std::string_view hostName);

// Whether the player plays files with this host name's extension, in any letter case.
bool playableName(std::string_view hostName);

// Whether a host name is that of an archive vorn reads modules from, by its extension in any
// letter case: zip, lha, lzh, 7z, rar, tar and its compressed forms (tar.gz, tgz, ...), and
// gz, bz2 or xz around one file.
bool archiveName(std::string_view hostName);

// Whether a host name is that of a play list: m3u, m3u8 or pls, in any letter case.
bool playListName(std::string_view hostName);

// Whether an entry found by the search of listingPattern is listed: every one it finds for
// *.mod; with every module file, also the folders (to be entered), the files whose
// extension the player plays, the archives and the play lists.
bool listedEntry(const platform::DirectoryEntry& entry, ListingChoice choice);
// Whether the player's play list of the folder holds the entry: every one the search finds
// for *.mod; with every module file, those *.mod matches (folders included, as without) and
// the other files whose extension the player plays.
bool playedEntry(const platform::DirectoryEntry& entry, ListingChoice choice);

// The search of a resolved listing pattern, handing out the listed entries only.
std::optional<platform::DirectoryEntry> firstListed(platform::DirectorySearch& search,
                                                    const platform::ResolvedPattern& pattern,
                                                    ListingChoice choice);
std::optional<platform::DirectoryEntry> nextListed(platform::DirectorySearch& search,
                                                   ListingChoice choice);

// The 12 cells an entry's name takes in the listing: the name padded to 8, then its
// extension with the dot, padded to 12 ("SONG    .MOD"); ".." stands in the name field.
std::string listedCells(const platform::DirectoryEntry& entry);

// The whole listing of a module folder, in its order; empty when the pattern cannot be
// resolved or nothing is listed.
std::vector<platform::DirectoryEntry> listedEntries(std::string_view modPath,
                                                    ListingChoice choice);
// Those of its entries the player's play list of the folder holds, in the same order.
std::vector<platform::DirectoryEntry> playedEntries(std::string_view modPath,
                                                    ListingChoice choice);

// The files of the folder that only the listing of every module file shows.
std::size_t filesOnlyAllLists(std::string_view modPath);

} // namespace listing
