// The loader with an index against the same loader without one, in a pseudo-terminal: the
// bytes one move sends (on long names, where row 25 changes on every move in both, and on 8.3
// names, where it changes only with the index), the peak memory of the loader after the moves,
// and that of the largest process of a run, the loader or the child that looks into the index
// for it. The two take turns on the same folder, the index holding every file of it.
//
// Usage: loader_index_bench [OTHER_VORNLOAD] - another build of the loader (one from before
// the index) is measured too, without an index, in the same run.

#include "bench/median.h"
#include "bench/process_status.h"
#include "tests/support/browser_session.h"
#include "tests/support/demo_tunes.h"
#include "tests/support/index_files.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/terminal_keys.h"
#include "tools/module_writer.h"

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

using bench::median;
using namespace testing_support;
namespace fs = std::filesystem;

constexpr int moves = 200;
constexpr int rounds = 5;

struct Figures {
    std::vector<double> bytes; // per move
    std::vector<double> peakKiB; // per run
    std::vector<double> residentKiB; // after the moves, waiting for a key
    std::vector<double> largestKiB;  // of the loader and its children, per run
    std::vector<double> drawMilliseconds; // from the title key to the page drawn
};

// A folder of ten real modules under these names, with its settings and its index.
fs::path makeFolder(const fs::path& root, const std::vector<std::string>& names) {
    const fs::path mods = root / "mods";
    fs::create_directories(mods);
    song_index::IndexFile index =
        openTestIndex(root / "cache" / "vorn" / "index.sqlite", song_index::Access::readWrite);
    const auto& tunes = tools::demoTunes();
    for (std::size_t i = 0; i < names.size(); ++i) {
        writeBytes(mods / names[i], tools::moduleBytes(tunes[i % tunes.size()]));
        if (!recordModule(index, mods / names[i])) {
            std::fprintf(stderr, "%s could not be indexed: %s\n", names[i].c_str(),
                         index.trouble.c_str());
            std::exit(1);
        }
    }
    writeLoaderSettings(root, mods.string() + "/", (root / "player").string() + "/");
    return root;
}

// Moves back and forth between the first two entries, then the peak memory.
void measure(const fs::path& root, const std::string& cacheHome, Figures& into,
             const std::string& program = VORNLOAD_PATH) {
    PtyProgram loader = loaderIn(root, {"XDG_CACHE_HOME=" + (root / cacheHome).string()});
    loader.path = program;
    PtySession session(loader);
    // The page drawn after the title key: with an index, its files looked up too.
    if (!pumpUntil(session, [](const VtermScreen& s) { return screenContains(s, "<KEY>"); })) {
        std::fprintf(stderr, "no title screen\n");
        std::exit(1);
    }
    const auto key = std::chrono::steady_clock::now();
    sendBytes(session, " ");
    if (!pumpUntil(session, showsHelpText)) {
        std::fprintf(stderr, "the browser did not show\n%s", dump(session.screen).c_str());
        std::exit(1);
    }
    into.drawMilliseconds.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - key).count());
    for (int move = 0; move < moves; ++move) {
        const bool rightward = move % 2 == 0;
        const std::size_t before = session.output.size();
        sendBytes(session, rightward ? right : left);
        if (!pumpUntil(session, [rightward](const VtermScreen& s) {
                return onlyHighlightAt(s, 2, rightward ? 19 : 1);
            })) {
            std::fprintf(stderr, "move %d did not show\n", move + 1);
            std::exit(1);
        }
        pumpFor(session, std::chrono::milliseconds(1)); // anything after it would count too
        into.bytes.push_back(static_cast<double>(session.output.size() - before));
    }
    into.peakKiB.push_back(static_cast<double>(bench::statusKiB(session.child, "VmHWM:")));
    into.residentKiB.push_back(static_cast<double>(bench::statusKiB(session.child, "VmRSS:")));
    sendBytes(session, "\x1b");
    waitForExit(session);
}

// One run of the loader in a process of its own, whose children's accounting then names the
// largest of the loader and the loader's own children: its peak in KiB.
double largestProcessKiB(const fs::path& root, const std::string& cacheHome) {
    int ends[2];
    if (::pipe(ends) != 0) std::exit(1);
    const pid_t runner = ::fork();
    if (runner == 0) {
        ::close(ends[0]);
        Figures ignored;
        measure(root, cacheHome, ignored);
        rusage usage{};
        ::getrusage(RUSAGE_CHILDREN, &usage);
        const long peak = usage.ru_maxrss;
        [[maybe_unused]] const ssize_t written = ::write(ends[1], &peak, sizeof peak);
        ::_exit(0);
    }
    ::close(ends[1]);
    long peak = -1;
    if (::read(ends[0], &peak, sizeof peak) != sizeof peak) peak = -1;
    ::close(ends[0]);
    ::waitpid(runner, nullptr, 0);
    return static_cast<double>(peak);
}

void report(const char* what, const Figures& without, const Figures& with) {
    std::printf("%s\n", what);
    std::printf("  bytes per move:  without %.0f, with %.0f (ratio %.2f; goal <= 1.2 where row 25 "
                "changes in both)\n",
                median(without.bytes), median(with.bytes), median(with.bytes) / median(without.bytes));
    std::printf("  title key to the page drawn: without %.2f ms, with %.2f ms\n",
                median(without.drawMilliseconds), median(with.drawMilliseconds));
    std::printf("  peak memory:     without %.0f KiB, with %.0f KiB (%+.0f KiB; goal <= +512)\n",
                median(without.peakKiB), median(with.peakKiB),
                median(with.peakKiB) - median(without.peakKiB));
    std::printf("  resident while waiting for a key: without %.0f KiB, with %.0f KiB (%+.0f KiB)\n",
                median(without.residentKiB), median(with.residentKiB),
                median(with.residentKiB) - median(without.residentKiB));
    // The copy of the benchmark that the pseudo-terminal forks before it runs the loader is the
    // largest without an index; with one, the loader's child that looks into it, where larger.
    std::printf("  largest single process of a run: without %.0f KiB, with %.0f KiB (%+.0f KiB)\n",
                median(without.largestKiB), median(with.largestKiB),
                median(with.largestKiB) - median(without.largestKiB));
}

} // namespace

void reportOther(const char* what, const Figures& other, const Figures& without) {
    std::printf("%s\n  bytes per move %.0f (this one without an index %.0f), peak memory %.0f KiB "
                "(this one without an index %.0f KiB)\n",
                what, median(other.bytes), median(without.bytes), median(other.peakKiB),
                median(without.peakKiB));
}

int main(int argc, char** argv) {
    const std::string other = argc > 1 ? argv[1] : "";
    std::vector<std::string> longNames;
    // As in the browser's figures: names of different lengths, so that row 25 changes much.
    for (int i = 0; i < 10; ++i)
        longNames.push_back("Track " + std::to_string(i) + std::string(static_cast<std::size_t>(5 * i), '-') +
                            " of the long album.mod");
    ScratchDirectory longFolder;
    ScratchDirectory shortFolder;
    makeFolder(longFolder.path, longNames);
    makeFolder(shortFolder.path, numberedModules(10));
    Figures longWithout, longWith, shortWithout, shortWith, otherLong, otherShort;
    for (int round = 0; round < rounds; ++round) {
        measure(longFolder.path, "no cache", longWithout);
        measure(longFolder.path, "cache", longWith);
        measure(shortFolder.path, "no cache", shortWithout);
        measure(shortFolder.path, "cache", shortWith);
        if (!other.empty()) {
            measure(longFolder.path, "no cache", otherLong, other);
            measure(shortFolder.path, "no cache", otherShort, other);
        }
        longWithout.largestKiB.push_back(largestProcessKiB(longFolder.path, "no cache"));
        longWith.largestKiB.push_back(largestProcessKiB(longFolder.path, "cache"));
        shortWithout.largestKiB.push_back(largestProcessKiB(shortFolder.path, "no cache"));
        shortWith.largestKiB.push_back(largestProcessKiB(shortFolder.path, "cache"));
    }
    std::printf("loader with an index against without one (medians of %d runs of %d moves)\n",
                rounds, moves);
    report("long names (row 25: the name; with the index also title and length):", longWithout,
           longWith);
    report("8.3 names (row 25: blank; with the index the name, title and length):", shortWithout,
           shortWith);
    if (!other.empty()) {
        reportOther("the other loader, long names:", otherLong, longWithout);
        reportOther("the other loader, 8.3 names:", otherShort, shortWithout);
    }
    return 0;
}
