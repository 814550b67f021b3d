/*
 * Carries a page turn across a redraw: turnPage stores the wanted page, row and column,
 * pageTurnAsked lets the key loop return, and placeTurnedHighlight uses the request up once the
 * new page's entry count and layout are known.
 */
#include "loader/browser_pages.h"

#include "loader/directory_listing.h"
#include "listing/listing_rules.h"

#include <algorithm>

namespace loader {
namespace {

std::size_t entryRowsOf(const BrowserState& state) {
    return (state.pageEntries + entriesPerRow - 1) / entriesPerRow;
}

} // namespace

float lastEntryRow(const BrowserState& state) {
    // Counting at least one row keeps the unsigned subtraction from wrapping on an empty page.
    return state.firstRow + static_cast<float>(std::max<std::size_t>(entryRowsOf(state), 1) - 1);
}

void turnPage(BrowserState& state, std::size_t page, float row, float column) {
    state.page = page;
    state.bottomNotice.clear();
    state.turnRow = row;
    state.turnCol = column;
}

bool pageTurnAsked(const BrowserState& state) {
    return state.turnRow != 0;
}

void placeTurnedHighlight(BrowserState& state) {
    const float row = state.turnRow;
    const float column = state.turnCol;
    state.turnRow = 0;
    state.turnCol = 0;
    if (row == 0 || state.pageEntries == 0) return;
    state.highlightRow = std::min(row, lastEntryRow(state));
    const std::size_t inRow = state.highlightRow == lastEntryRow(state)
                                  ? state.pageEntries - (entryRowsOf(state) - 1) * entriesPerRow
                                  : entriesPerRow;
    // With colStep 18 and three entries in the row, the last one starts at column 37.
    state.highlightCol = std::min(column, 1 + state.colStep * static_cast<float>(inRow - 1));
}

void openPageOf(BrowserState& state, std::string_view modPath, std::string_view listedName) {
    if (listedName.empty()) return;
    const std::vector<platform::DirectoryEntry> entries = listing::listedEntries(modPath, state.choice);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (listing::listedCells(entries[i]) != listedName) continue;
        // The same threshold as in showListingPage: up to mostEntriesOnOnePage the listing is a
        // single page.
        state.page = entries.size() > mostEntriesOnOnePage ? i / entriesPerPage + 1 : 1;
        state.turnRow = 0;
        state.turnCol = 0;
        return;
    }
}

} // namespace loader
