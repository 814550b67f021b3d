/*
 * Carries a page turn from the key press to the next drawing: turnPage stores the page and the
 * wanted cell, and placeTurnedHighlight uses them up, once pageEntries describes the new page. A
 * turnRow of 0 means no turn is waiting.
 */
#include "loader/browser_pages.h"

#include "loader/directory_listing.h"

#include <algorithm>
#include <utility>

namespace loader {
namespace {

std::size_t entryRowsOf(const BrowserState& state) {
    return (state.pageEntries + entriesPerRow - 1) / entriesPerRow;
}

} // namespace

float lastEntryRow(const BrowserState& state) {
    // An empty page counts as one row, which keeps the unsigned subtraction from wrapping.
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
    float row = state.turnRow;
    float column = state.turnCol;
    state.turnRow = 0;
    state.turnCol = 0;
    if (const auto entry = std::exchange(state.entryToHighlight, std::nullopt)) {
        row = state.firstRow + static_cast<float>(*entry / entriesPerRow);
        column = 1 + state.colStep * static_cast<float>(*entry % entriesPerRow);
    }
    if (row == 0 || state.pageEntries == 0) return;
    state.highlightRow = std::min(row, lastEntryRow(state));
    // The last row may be short: if a row held 4 entries, 10 entries would make 3 rows, the last
    // with 10 - 2 * 4 = 2, and the column would stop at the second.
    const std::size_t inRow = state.highlightRow == lastEntryRow(state)
                                  ? state.pageEntries - (entryRowsOf(state) - 1) * entriesPerRow
                                  : entriesPerRow;
    state.highlightCol = std::min(column, 1 + state.colStep * static_cast<float>(inRow - 1));
}

} // namespace loader
