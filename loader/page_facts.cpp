#include "loader/page_facts.h"

#include "index/index_entries.h"
#include "index/index_path.h"
#include "platform/file_system/dos_names.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace loader {
namespace {

// "m:ss", rounded to the nearest second without the maths library.
std::string lengthText(double seconds) {
    const long whole = static_cast<long>(seconds + 0.5);
    const long second = whole % 60;
    return std::to_string(whole / 60) + (second < 10 ? ":0" : ":") + std::to_string(second);
}

// "Title  m:ss", or the length alone for an untitled song.
std::string factsText(const song_index::Facts& facts) {
    const std::string length = lengthText(song_index::songSeconds(facts));
    return facts.title.empty() ? length : platform::codePageName(facts.title) + "  " + length;
}

} // namespace

void addPageFacts(const std::string& folder, std::vector<ListedName>& names) {
    const std::string path =
        song_index::indexPath(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
    if (names.empty() || path.empty() || ::access(path.c_str(), F_OK) != 0) return;
    // Loaded for this page alone: while the loader waits for keys, it maps nothing of it.
    const song_index::LoadedSqlite sqlite;
    if (!sqlite.complete) return;
    song_index::IndexFile index = song_index::openIndex(path, song_index::Access::readOnly, sqlite.calls);
    std::vector<std::string> files;
    for (const ListedName& name : names)
        files.push_back(song_index::keyOf(folder + "/" + name.hostName));
    const auto entries = song_index::lookUp(index, files);
    for (std::size_t i = 0; i < names.size(); ++i) {
        struct stat status {};
        if (entries[i] && ::stat(files[i].c_str(), &status) == 0 &&
            song_index::holds(entries[i]->stamp, song_index::stampOf(status)))
            names[i].facts = factsText(entries[i]->facts);
    }
}

} // namespace loader
