#include "loader/page_facts.h"

#include "index/index_entries.h"
#include "index/index_path.h"
#include "platform/file_system/dos_names.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/terminal/write_all.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// Each name's facts ended by a NUL, empty ones where the index holds nothing that holds.
std::string lookedUpFacts(const std::string& indexPath, const std::string& folder,
                          const std::vector<ListedName>& names) {
    const song_index::LoadedSqlite sqlite;
    if (!sqlite.complete) return {};
    song_index::IndexFile index =
        song_index::openIndex(indexPath, song_index::Access::readOnly, sqlite.calls);
    std::vector<std::string> files;
    for (const ListedName& name : names)
        files.push_back(song_index::keyOf(folder + "/" + name.hostName));
    const auto entries = song_index::lookUp(index, files);
    std::string facts;
    for (std::size_t i = 0; i < names.size(); ++i) {
        struct stat status {};
        if (entries[i] && !names[i].folder && ::stat(files[i].c_str(), &status) == 0 &&
            song_index::holds(entries[i]->stamp, song_index::stampOf(status)))
            facts += factsText(entries[i]->facts);
        facts += '\0';
    }
    return facts;
}

// The look into the index is made by a child that ends at once: the library it loads, the
// database's pages and the lookups' memory are never the loader's, which stays as small as
// without an index while it waits for keys.
std::string factsFromChild(const std::string& indexPath, const std::string& folder,
                           const std::vector<ListedName>& names) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        // The loader's handlers would put the terminal back on its behalf.
        for (const int signal : platform::signalsFromOutside)
            ::signal(signal, SIG_DFL);
        platform::writeAllBestEffort(ends[1], lookedUpFacts(indexPath, folder, names));
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string facts;
    for (char buffer[4096]; child > 0;) {
        const ssize_t count = ::read(ends[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        facts.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(ends[0]);
    while (child > 0 && ::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return facts;
}

} // namespace

void addPageFacts(const std::string& folder, std::vector<ListedName>& names) {
    const std::string path =
        song_index::indexPath(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
    if (names.empty() || path.empty() || ::access(path.c_str(), F_OK) != 0) return;
    const std::string facts = factsFromChild(path, folder, names);
    // All of them or none: a child that ended early says nothing.
    if (static_cast<std::size_t>(std::count(facts.begin(), facts.end(), '\0')) != names.size())
        return;
    std::size_t start = 0;
    for (ListedName& name : names) {
        const std::size_t end = facts.find('\0', start);
        name.facts = facts.substr(start, end - start);
        start = end + 1;
    }
}

} // namespace loader
