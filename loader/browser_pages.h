#pragma once
// Page turns in a listing too long for one screen: the move past a page's first or last
// entry row, PgDn and PgUp ask for another page, the key loop returns, and the browser draws
// that page with the highlight on the entry nearest to where it was asked for.

#include "loader/browser_state.h"

#include <cstddef>

namespace loader {

// The row of the last entries of the page drawn.
float lastEntryRow(const BrowserState& state);

// Asks for another page, with the highlight on its entry nearest to (row, column).
void turnPage(BrowserState& state, std::size_t page, float row, float column);
bool pageTurnAsked(const BrowserState& state);

// Once the page is drawn: the highlight goes where the turn asked for, or, where no entry
// stands there, onto the last entry row above it and then onto the last entry of that row.
// A screen drawn afresh keeps its highlight on the first entry, unless an entry of the page
// was named for it (entryToHighlight).
void placeTurnedHighlight(BrowserState& state);

} // namespace loader
