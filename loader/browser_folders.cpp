/*
 * Moves the listing up and down the folders below modPath and finds the page that holds a given
 * entry. state.below is the stack of folders entered, and listedFolder rebuilds the path from it,
 * so a change of folder is a push or a pop followed by listAnotherFolder. The page and highlight
 * chosen here are only recorded in the state, for the next drawing to use.
 */
#include "loader/browser_folders.h"

#include "listing/listing_rules.h"
#include "loader/directory_listing.h"
#include "loader/host_name_line.h"
#include "platform/file_system/dos_file_system.h"

#include <vector>

namespace loader {
namespace {

char separatorOf(std::string_view modPath) {
    return !modPath.empty() && modPath.back() == '/' ? '/' : '\\';
}

// Another folder is listed from its first page; a word of row 25 about the one before goes.
void listAnotherFolder(BrowserState& state) {
    state.page = 1;
    state.entryToHighlight.reset();
    state.bottomNotice.clear();
}

// The 12 cells the listing shows for a DOS name.
std::string cellsOf(const std::string& dosName) {
    return listing::listedCells({dosName, 0, {}});
}

} // namespace

std::string listedFolder(std::string_view modPath, const BrowserState& state) {
    std::string folder(modPath);
    for (const ListedName& entered : state.below) {
        folder += entered.dosName;
        folder.push_back(separatorOf(modPath));
    }
    return folder;
}

bool folderHighlighted(const BrowserState& state) {
    const auto entry = highlightedFile(state);
    return entry && entry->folder;
}

bool enterHighlightedFolder(BrowserState& state, std::string_view modPath) {
    const auto entry = highlightedFile(state);
    if (!entry) return false;
    if (entry->hostName == parentFolderName) {
        if (state.below.empty()) return false;
        // Copied before the pop, as its name is still needed afterwards. openPageOf has to run
        // last: it searches the folder above and replaces the page and highlight that
        // listAnotherFolder resets.
        const ListedName left = state.below.back();
        state.below.pop_back();
        listAnotherFolder(state);
        openPageOf(state, modPath, cellsOf(left.dosName));
        return true;
    }
    const std::string folder = listedFolder(modPath, state) + entry->dosName + separatorOf(modPath);
    if (platform::resolvePattern(listing::listingPattern(folder, state.choice)).error !=
        platform::DosError::none)
        return false;
    state.below.push_back(*entry);
    listAnotherFolder(state);
    return true;
}

bool leaveMissingFolders(BrowserState& state, std::string_view modPath) {
    bool left = false;
    // Works from the deepest folder outwards and stops when none is left, so modPath itself is not
    // tested.
    while (!state.below.empty() && !platform::hostDirectoryOf(listedFolder(modPath, state))) {
        state.below.pop_back();
        listAnotherFolder(state);
        left = true;
    }
    return left;
}

void openPageOf(BrowserState& state, std::string_view modPath, std::string_view listedName) {
    if (listedName.empty()) return;
    const std::vector<platform::DirectoryEntry> entries =
        listing::listedEntries(listedFolder(modPath, state), state.choice);
    // The ".." entry comes first below modPath.
    const std::size_t ahead = state.below.empty() ? 0 : 1;
    const std::size_t count = entries.size() + ahead;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (listing::listedCells(entries[i]) != listedName) continue;
        // Positions count the ".." entry, so below modPath entries[0] is at 1. In a listing of
        // several pages, position entriesPerPage is entry 0 of page 2.
        const std::size_t at = i + ahead;
        const bool pages = count > mostEntriesOnOnePage;
        state.page = pages ? at / entriesPerPage + 1 : 1;
        // Drops a page turn still waiting, whose row and column could otherwise move the highlight
        // at the next drawing.
        state.turnRow = 0;
        state.turnCol = 0;
        if (state.choice.allModules) state.entryToHighlight = pages ? at % entriesPerPage : at;
        return;
    }
}

} // namespace loader
