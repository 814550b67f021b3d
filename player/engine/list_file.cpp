/*
 * Turns the text of a play list file into the paths it names. Each line is handled by the form the
 * caller says the text has: an m3u line is a path as it stands, while a pls line counts only when
 * its key is File and a number, and those paths wait with their numbers until the whole text is
 * read. In both forms a path goes through placed, which sets a relative one in the list's folder.
 * Nothing here checks that a path exists.
 */
#include "player/engine/list_file.h"

#include "platform/file_system/dos_names.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace player {

namespace {

// The result is a view into the caller's text, empty when there is nothing but blanks. The
// carriage return is among them so that lines ending in CR LF come out clean.
std::string_view withoutBlanksAround(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "file:///home/me/my%20song.mod" as "/home/me/my song.mod"; any other text as it is. "%00"
// stays as it is: no file's name holds a NUL.
std::string fromFileAddress(std::string_view entry) {
    constexpr std::string_view scheme = "file://";
    if (!entry.starts_with(scheme)) return std::string(entry);
    entry.remove_prefix(scheme.size());
    std::string path;
    for (std::size_t at = 0; at < entry.size(); ++at) {
        // An escape needs two characters after the percent sign, so a "%4" that ends the address
        // is copied as it stands; "%41" gives 4 * 16 + 1 = 65, the letter A.
        const int high = at + 2 < entry.size() ? hexValue(entry[at + 1]) : -1;
        const int low = at + 2 < entry.size() ? hexValue(entry[at + 2]) : -1;
        if (entry[at] == '%' && high >= 0 && low >= 0 && high * 16 + low != 0) {
            path.push_back(static_cast<char>(high * 16 + low));
            at += 2;
        } else {
            path.push_back(entry[at]);
        }
    }
    return path;
}

std::string placed(std::string_view entry, std::string_view listFolder) {
    std::string path = fromFileAddress(entry);
    return path.starts_with('/') ? path : std::string(listFolder) + path;
}

// The number of a pls key such as "File12"; -1 when the key is no File key.
long fileNumber(std::string_view key) {
    const std::string lower = platform::lowerCase(key);
    if (!lower.starts_with("file") || lower.size() == 4) return -1;
    const std::string digits = lower.substr(4);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    // Only digits get this far, so there is no sign to parse; a number too large for a long
    // becomes the largest long and sorts last.
    return std::strtol(digits.c_str(), nullptr, 10);
}

} // namespace

std::vector<std::string> listFilePaths(std::string_view text, std::string_view listFolder,
                                       bool pls) {
    // Left on, the byte order mark would become part of the first path or hide the "#" of a first
    // comment line.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::pair<long, std::string>> numbered;
    std::vector<std::string> paths;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = withoutBlanksAround(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // No file's name holds a NUL: the system would look up what comes before it.
        if (line.empty() || line.find('\0') != std::string_view::npos) continue;
        if (!pls) {
            if (!line.starts_with('#')) paths.push_back(placed(line, listFolder));
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const long number = fileNumber(withoutBlanksAround(line.substr(0, equals)));
        const std::string_view value = withoutBlanksAround(line.substr(equals + 1));
        // Lines that share a number are all kept, and the stable sort leaves them in the text's
        // order.
        if (number >= 0 && !value.empty()) numbered.emplace_back(number, placed(value, listFolder));
    }
    // File1, File2... in their numbers' order, wherever the lines stand.
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [number, path] : numbered)
        paths.push_back(std::move(path));
    return paths;
}

} // namespace player
