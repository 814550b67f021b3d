#pragma once
// The tree below modPath in the listing of every module file: Enter on a folder lists that
// folder, Enter on ".." the one above it, never above modPath; the player's argument names a
// file below by the DOS names of the folders it is in. After the player, the listing shows
// the entry it last played.

#include "loader/browser_state.h"

#include <string>
#include <string_view>

namespace loader {

// The folder listed as the player's argument starts: modPath, then the DOS name of every
// folder entered, each ended by the separator modPath ends with ("\" where it has none).
std::string listedFolder(std::string_view modPath, const BrowserState& state);

// Whether Enter on the highlighted entry goes into a folder instead of starting the player.
bool folderHighlighted(const BrowserState& state);

// Enter on a folder: its listing from its first page, the highlight on its first entry; on
// "..", the folder above, the highlight on the folder left. False, with nothing changed, for
// a folder no DOS path can name (too deep for the 128 characters of a pattern, or a name the
// resolving rule refuses), which the listing could not search.
bool enterHighlightedFolder(BrowserState& state, std::string_view modPath);

// Before a listing: leaves the folders entered that have gone (removed, renamed), up to the
// nearest one still there; whether there were any.
bool leaveMissingFolders(BrowserState& state, std::string_view modPath);

// After the player: the page of the folder listed that holds the entry named (its 12 cells,
// as the player left them), drawn afresh; the listing of every module file also puts the
// highlight on that entry, the other on the page's first. A name the listing no longer
// holds, or none, leaves the page as it was.
void openPageOf(BrowserState& state, std::string_view modPath, std::string_view listedName);

} // namespace loader
