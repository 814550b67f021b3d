// Figures for the directory listing: "*.mod" in a directory of 100,000 entries with 1,000
// matches against `ls -U` of the same directory in the same run, the memory it takes;
// the search per entry for 10,000 and 100,000 entries; the loader from the title key to its
// finished browser screen over a folder of 100,000 modules, beside `ls -U` of it, with its
// peak memory and what it keeps afterwards; and resolving a Linux path of 10 components.
//
// listing_bench [directory to build the test tree in, default the temporary directory]

#include "bench/median.h"
#include "bench/process_status.h"
#include "console/text_console.h"
#include "loader/directory_listing.h"
#include "platform/file_system/dos_file_system.h"
#include "tests/support/browser_session.h"
#include "tests/support/files.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using bench::median;
using bench::statusKiB;
using testing_support::makeFile;
namespace fs = std::filesystem;

constexpr int entries = 100'000;
constexpr int matches = 1'000;
constexpr int runs = 21;

// Matches with long names in one stem, so that their generated names need the numbering
// of a large group; the rest long and short names of other extensions, in no order.
void buildDirectory(const fs::path& directory) {
    fs::create_directories(directory);
    const char* extensions[] = {"jpeg", "txt", "MP3", "flac", "c"};
    for (int i = 0; i < entries; ++i) {
        const unsigned mixed = static_cast<unsigned>(i) * 2654435761u;
        std::string name;
        if (i % (entries / matches) == 0) {
            name = "Artist Name - Track " + std::to_string(mixed % 1'000'000) + "-" +
                   std::to_string(i) + ".mod";
        } else if (i % 3 == 0) {
            name = "f" + std::to_string(i) + ".dat";
        } else {
            name = "photo from holiday " + std::to_string(mixed) + "." + extensions[i % 5];
        }
        makeFile(directory / name);
    }
}

double millisecondsOf(const std::function<void()>& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void runLs(const fs::path& directory) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string path = directory.string();
    char* argv[] = {const_cast<char*>("ls"), const_cast<char*>("-U"),
                    const_cast<char*>(path.c_str()), nullptr};
    pid_t child = -1;
    if (posix_spawnp(&child, "ls", &actions, nullptr, argv, environ) == 0) {
        int status = 0;
        waitpid(child, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}

// Modules as a collection holds them: half of them 8.3 names, half long names whose
// generated names share a few stems, so that numbers run past 9 and shortened stems meet.
void buildModuleFolder(const fs::path& directory, int count) {
    fs::create_directories(directory);
    for (int i = 0; i < count; ++i) {
        // A permutation of 0 to count - 1 (7919 shares no factor with 10,000 or 100,000), so
        // the names are all different and come in no order.
        const std::string number = std::to_string(i * 7919L % count);
        makeFile(directory / (i % 2 == 0 ? "mod" + number + ".mod" : "song " + number + ".mod"));
    }
}

// The whole search, as the listing makes it, per entry: about the same for ten times the
// entries when its cost grows in proportion.
void searchCostPerEntry(const fs::path& root) {
    for (const int count : {entries / 10, entries}) {
        const fs::path folder = root / ("all-" + std::to_string(count));
        buildModuleFolder(folder, count);
        const auto resolved = platform::resolvePattern(folder.string() + "/*.mod").resolved;
        std::vector<double> perEntry;
        for (int run = 0; run < 7; ++run) {
            int found = 0;
            const double ms = millisecondsOf([&] {
                platform::DirectorySearch search;
                for (auto e = platform::findFirst(search, resolved, platform::attributeDirectory);
                     e; e = platform::findNext(search))
                    ++found;
            });
            if (found != count) std::abort();
            perEntry.push_back(ms * 1000.0 / count);
        }
        std::printf("search of all %6d entries of a folder: median %.2f us per entry\n", count,
                    median(perEntry));
    }
}

void titleKeyToListing(const fs::path& root) {
    using namespace testing_support;
    const fs::path folder = root / "modules";
    buildModuleFolder(folder, entries);
    writeLoaderSettings(root, folder.string() + "/", "/nonexistent/");
    std::vector<double> times;
    std::vector<double> ls;
    std::vector<double> peaks;
    std::vector<double> kept;
    for (int run = 0; run < 7; ++run) {
        PtySession session{loaderIn(root)};
        if (!pumpUntil(session, [](const VtermScreen& s) { return screenContains(s, "<KEY>"); }))
            return;
        bool shown = false;
        times.push_back(millisecondsOf([&] {
            sendBytes(session, " ");
            shown = pumpUntil(session, showsHelpText, std::chrono::seconds(30));
        }));
        if (!shown) return;
        peaks.push_back(static_cast<double>(statusKiB(session.child, "VmHWM:")) / 1024.0);
        kept.push_back(static_cast<double>(statusKiB(session.child, "VmRSS:")) / 1024.0);
        sendBytes(session, "\x1b");
        waitForExit(session);
        ls.push_back(millisecondsOf([&] { runLs(folder); }));
    }
    std::printf("loader, title key to browser screen over %d modules: median %.2f ms\n", entries,
                median(times));
    std::printf("ls -U of the same folder:                            median %.2f ms\n",
                median(ls));
    std::printf("ratio loader / ls -U:                                %.2f\n",
                median(times) / median(ls));
    std::printf("  peak memory of the loader: median %.2f MiB, resident afterwards %.2f MiB\n",
                median(peaks), median(kept));
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A path of 10 components (the two of the test tree's root among them) as a user would
// type it, long names and blanks included, with a few siblings in each directory.
fs::path buildDeepPath(const fs::path& root) {
    const char* names[] = {"Music Collection", "Downloads", "mods", "amiga", "1992",
                           "Demo Scene",       "favourites"};
    fs::path path = root;
    for (const char* name : names) {
        path /= name;
        fs::create_directories(path);
        for (int i = 0; i < 8; ++i)
            makeFile(path / ("sibling " + std::to_string(i) + ".txt"));
    }
    makeFile(path / "song.mod");
    return path / "song.mod";
}

} // namespace

int main(int argc, char** argv) {
    const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    const fs::path root = base / ("listing-bench-" + std::to_string(getpid()));
    const fs::path directory = root / "big";
    std::printf("building %d entries in %s ...\n", entries, directory.c_str());
    buildDirectory(directory);
    const fs::path deepFile = buildDeepPath(root);

    const std::string pattern = directory.string() + "/*.mod";
    const long rssBefore = peakKilobytes();
    std::vector<double> listing;
    std::vector<double> ls;
    int listed = 0;
    for (int i = 0; i < runs; ++i) {
        listing.push_back(millisecondsOf([&] {
            console::TextConsole console;
            loader::showDirectoryListing(console, pattern);
        }));
        ls.push_back(millisecondsOf([&] { runLs(directory); }));
    }
    {
        platform::DirectorySearch search;
        const auto resolved = platform::resolvePattern(pattern).resolved;
        for (auto e = platform::findFirst(search, resolved, platform::attributeDirectory); e;
             e = platform::findNext(search)) {
            ++listed;
        }
    }
    const long rssAfter = peakKilobytes();
    std::printf("listing \"*.mod\" (%d of %d entries): median %.2f ms over %d runs\n", listed,
                entries, median(listing), runs);
    std::printf("ls -U of the same directory:        median %.2f ms\n", median(ls));
    std::printf("ratio listing / ls -U:               %.2f\n", median(listing) / median(ls));
    std::printf("peak memory growth while listing:    %.2f MiB\n",
                static_cast<double>(rssAfter - rssBefore) / 1024.0);

    searchCostPerEntry(root);
    titleKeyToListing(root);

    const std::string deepPath = deepFile.string();
    std::vector<double> resolving;
    std::vector<double> resolvingText;
    for (int i = 0; i < 201; ++i) {
        resolving.push_back(millisecondsOf([&] {
            if (platform::hostPathOf(deepPath) != deepPath) std::abort();
        }));
        resolvingText.push_back(millisecondsOf([&] { (void)platform::resolvePattern(deepPath); }));
    }
    std::printf("resolving a Linux path of 10 components to its host file: median %.1f us\n",
                median(resolving) * 1000.0);
    std::printf("  of which the pattern text alone:                          median %.2f us\n",
                median(resolvingText) * 1000.0);

    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
