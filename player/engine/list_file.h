#pragma once
// Play list files: .m3u and .m3u8 (one path a line, "#" lines such as #EXTINF being
// comments) and .pls (File1=path, File2=path... in the [playlist] section).

#include <string>
#include <string_view>
#include <vector>

namespace player {

// The paths the list's text names, in its order: a relative path taken from listFolder (the
// folder the list file is in, ending in "/"), an absolute one as it is, a file:// address as
// its path. pls says which of the two forms the text has.
std::vector<std::string> listFilePaths(std::string_view text, std::string_view listFolder,
                                       bool pls);

} // namespace player
