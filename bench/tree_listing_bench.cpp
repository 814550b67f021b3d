// Figures for the listing of every module file in a tree: a folder of 1,000 entries with
// folders, archives and play lists among module files of several kinds, as `vornload --all`
// lists it, beside the listing of a folder of 1,000 *.mod files without the option and that
// of 1,000 module files of the same kinds, with no folders, archives or lists, with it. For
// each: the listing as the browser draws it (its first page of 64, every entry searched and
// counted), in this process, its time and the growth of the peak memory per entry; and the
// loader from the title key to its finished browser screen, with the bytes it writes to the
// terminal for that screen.
//
// tree_listing_bench [directory to build the folders in, default the temporary directory]

#include "bench/median.h"
#include "bench/process_status.h"
#include "console/text_console.h"
#include "loader/directory_listing.h"
#include "tests/support/browser_session.h"
#include "tests/support/files.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::median;
using bench::statusKiB;
using testing_support::makeFile;
namespace fs = std::filesystem;

constexpr int entries = 1'000;

// The names come in no order (a permutation of the numbers), half of them long names whose
// generated names share a stem.
std::string numbered(int i, const char* shortStem, const char* longStem) {
    const std::string number = std::to_string(i * 7919L % entries);
    return (i % 2 == 0 ? shortStem : longStem) + number;
}

void buildModFolder(const fs::path& folder, int count) {
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i)
        makeFile(folder / (numbered(i, "mod", "song ") + ".mod"));
}

// Of every 20 entries: 14 module files of four kinds, 2 folders, 3 archives, 1 play list;
// or, modulesOnly, 20 module files.
void buildTreeFolder(const fs::path& folder, int count, bool modulesOnly) {
    fs::create_directories(folder);
    const char* modules[] = {".mod", ".xm", ".it", ".s3m"};
    const char* archives[] = {".zip", ".lha", ".tar.gz"};
    for (int i = 0; i < count; ++i) {
        const int kind = i % 20;
        const std::string name = numbered(i, "e", "entry number ");
        if (kind < 14 || modulesOnly)
            makeFile(folder / (name + modules[kind % 4]));
        else if (kind < 16)
            fs::create_directories(folder / name);
        else if (kind < 19)
            makeFile(folder / (name + archives[kind - 16]));
        else
            makeFile(folder / (name + ".m3u"));
    }
}

double millisecondsOf(const auto& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

struct Listing {
    const char* label;
    fs::path folder;
    listing::ListingChoice choice;
};

// The listing's first page in this process, as the browser asks for it.
double pageMilliseconds(const Listing& listed, std::size_t expected) {
    const std::string pattern = listing::listingPattern(listed.folder.string() + "/", listed.choice);
    std::vector<double> times;
    for (int run = 0; run < 101; ++run) {
        std::size_t pages = 0;
        times.push_back(millisecondsOf([&] {
            console::TextConsole console;
            pages = loader::showListingPage(console, pattern, 1, listed.choice).pageCount;
        }));
        if (pages != (expected + loader::entriesPerPage - 1) / loader::entriesPerPage) std::abort();
    }
    return median(times);
}

// The growth of the resident memory's peak while the first page is listed once, in a child
// of its own whose peak is first set back to what it holds (Linux's clear_refs).
double listingPeakBytes(const Listing& listed) {
    std::vector<double> growths;
    for (int run = 0; run < 7; ++run) {
        int ends[2];
        if (::pipe(ends) != 0) std::abort();
        const pid_t child = ::fork();
        if (child == 0) {
            std::ofstream("/proc/self/clear_refs") << "5";
            const long before = statusKiB(::getpid(), "VmHWM:");
            console::TextConsole console;
            loader::showListingPage(
                console, listing::listingPattern(listed.folder.string() + "/", listed.choice), 1,
                listed.choice);
            const long growth = statusKiB(::getpid(), "VmHWM:") - before;
            if (::write(ends[1], &growth, sizeof growth) != sizeof growth) ::_exit(1);
            ::_exit(0);
        }
        ::close(ends[1]);
        long growth = 0;
        if (::read(ends[0], &growth, sizeof growth) != sizeof growth) std::abort();
        ::close(ends[0]);
        ::waitpid(child, nullptr, 0);
        growths.push_back(static_cast<double>(growth) * 1024.0);
    }
    return median(growths);
}

struct LoaderFigures {
    double milliseconds = 0;
    double screenBytes = 0;
};

// The loader over the folder, from the title key to the finished browser screen.
LoaderFigures loaderOver(const fs::path& root, const Listing& listed) {
    using namespace testing_support;
    writeLoaderSettings(root, listed.folder.string() + "/", "/nonexistent/");
    std::vector<double> times;
    std::vector<double> bytes;
    for (int run = 0; run < 7; ++run) {
        PtyProgram program = loaderIn(root);
        if (listed.choice.allModules) program.arguments = {"--all"};
        PtySession session{program};
        if (!pumpUntil(session, [](const VtermScreen& s) { return screenContains(s, "<KEY>"); }))
            std::abort();
        const std::size_t since = session.output.size();
        bool shown = false;
        times.push_back(millisecondsOf([&] {
            sendBytes(session, " ");
            shown = pumpUntil(session, showsHelpText, std::chrono::seconds(30));
        }));
        if (!shown) std::abort();
        bytes.push_back(static_cast<double>(session.output.size() - since));
        sendBytes(session, "\x1b");
        waitForExit(session);
    }
    return {median(times), median(bytes)};
}

} // namespace

int main(int argc, char** argv) {
    const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    const fs::path root = base / ("tree-listing-bench-" + std::to_string(getpid()));
    const Listing mods{"1,000 *.mod files, without --all", root / "mods", {}};
    const Listing tree{"1,000 entries with folders, archives, lists, --all", root / "tree",
                       {true}};
    const Listing kinds{"1,000 module files of four kinds, --all", root / "kinds", {true}};
    buildModFolder(mods.folder, entries);
    buildTreeFolder(tree.folder, entries, false);
    buildTreeFolder(kinds.folder, entries, true);

    std::printf("first page of the listing, in process (median of 101 runs; memory of 7):\n");
    std::vector<double> pages;
    std::vector<double> peaks;
    for (const Listing* listed : {&mods, &kinds, &tree}) {
        peaks.push_back(listingPeakBytes(*listed));
        pages.push_back(pageMilliseconds(*listed, entries));
        std::printf("  %-52s %7.3f ms, %.2f us and %.0f bytes of peak memory per entry\n",
                    listed->label, pages.back(), pages.back() * 1000.0 / entries,
                    peaks.back() / entries);
    }
    std::printf("  ratio tree / *.mod: time %.2f, memory %.2f; tree / module files: time %.2f, "
                "memory %.2f\n",
                pages[2] / pages[0], peaks[2] / peaks[0], pages[2] / pages[1],
                peaks[2] / peaks[1]);

    std::printf("vornload, title key to browser screen (median of 7):\n");
    std::vector<LoaderFigures> loaders;
    for (const Listing* listed : {&mods, &kinds, &tree}) {
        loaders.push_back(loaderOver(root, *listed));
        std::printf("  %-52s %7.2f ms, %.0f bytes to the terminal\n", listed->label,
                    loaders.back().milliseconds, loaders.back().screenBytes);
    }
    std::printf("  ratio tree / *.mod %.2f, tree / module files %.2f\n",
                loaders[2].milliseconds / loaders[0].milliseconds,
                loaders[2].milliseconds / loaders[1].milliseconds);
    std::error_code ignored;
    fs::remove_all(root, ignored);
}
