#pragma once
// Where the index is kept: $XDG_CACHE_HOME/vorn/index.sqlite, or ~/.cache/vorn/index.sqlite.

#include <string>

namespace song_index {

// Empty when neither names an absolute folder.
std::string indexPath(const char* xdgCacheHome, const char* home);

} // namespace song_index
