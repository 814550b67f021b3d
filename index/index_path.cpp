#include "index/index_path.h"

namespace song_index {

// A relative XDG folder is ignored, as the base directory rules say.
std::string indexPath(const char* xdgCacheHome, const char* home) {
    if (xdgCacheHome && xdgCacheHome[0] == '/') return std::string(xdgCacheHome) + "/vorn/index.sqlite";
    if (home && home[0] == '/') return std::string(home) + "/.cache/vorn/index.sqlite";
    return {};
}

} // namespace song_index
