// Any bytes as a play list file, read both as an m3u and as a pls: every path it gives is
// absolute or taken from the list's folder, never more paths than lines, and none holds a
// NUL, which would make the system look up another file than the one named.

#include "player/engine/list_file.h"
#include "tests/fuzz/check.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view folder = "/lists/";
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    for (const bool pls : {false, true}) {
        const std::vector<std::string> paths = player::listFilePaths(text, folder, pls);
        fuzzing::check(paths.size() <= lines);
        for (const std::string& path : paths) {
            fuzzing::check(path.starts_with('/'));
            fuzzing::check(path.find('\0') == std::string::npos);
            fuzzing::check(path.size() <= folder.size() + size);
        }
    }
    return 0;
}
