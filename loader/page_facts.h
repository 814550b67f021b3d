#pragma once
// What the index knows of the files of a page, looked up once when the page is listed, so
// that a move only shows it: each file's title and length, for row 25. Without an index file
// nothing more than a look whether it exists is done; with one, a child process that ends at
// once loads libsqlite3 and reads the page's entries.

#include "loader/directory_listing.h"

#include <string>
#include <vector>

namespace loader {

// Sets the facts of the names the index holds as the files in folder are now.
void addPageFacts(const std::string& folder, std::vector<ListedName>& names);

} // namespace loader
