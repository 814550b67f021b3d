// System calls the loader makes for one key, counted by strace: the loader runs in a
// pseudo-terminal under strace twice, once ended by Esc as soon as the browser shows and once
// after highlight moves, each key typed a moment after the screen shows the move before it. The
// difference between the two runs, per key and per call, is the cost of a key; the median
// of several pairs is printed, without an index and with one that holds every file listed,
// together with the calls of the whole run from start to Esc.

#include "bench/median.h"
#include "tests/support/browser_session.h"
#include "tests/support/demo_tunes.h"
#include "tests/support/index_files.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/terminal_keys.h"
#include "tools/module_writer.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::median;
using namespace testing_support;
namespace fs = std::filesystem;

constexpr int movesPerRun = 200;
constexpr int pairs = 5;
constexpr std::chrono::milliseconds idleBeforeKey{5};
constexpr const char* stracePath = "/usr/bin/strace";

// Calls by name in an strace log; a call that strace splits around a wait counts once.
std::map<std::string, int> callsIn(const fs::path& log) {
    static const std::regex call(R"(^(?:\d+\s+)?([a-z_0-9]+)\()");
    std::map<std::string, int> calls;
    std::ifstream in(log);
    std::smatch match;
    for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, match, call)) ++calls[match[1]];
    return calls;
}

// One run of the loader under strace with moves highlight moves, alternately right and left.
std::map<std::string, int> runWithMoves(const fs::path& folder, int moves,
                                        const std::string& cacheHome) {
    const fs::path log = folder / "strace.log";
    PtyProgram program = loaderIn(folder, {"XDG_CACHE_HOME=" + (folder / cacheHome).string()});
    program.arguments = {"-f", "-qq", "-o", log.string(), program.path};
    program.path = stracePath;
    PtySession session(program);
    if (!reachBrowser(session)) {
        std::fprintf(stderr, "the browser did not show\n");
        std::exit(1);
    }
    for (int move = 0; move < moves; ++move) {
        const bool rightward = move % 2 == 0;
        sendBytes(session, rightward ? right : left);
        if (!pumpUntil(session, [rightward](const VtermScreen& s) {
                return onlyHighlightAt(s, 2, rightward ? 19 : 1);
            })) {
            std::fprintf(stderr, "move %d did not show\n", move + 1);
            std::exit(1);
        }
        // As a user types: the next key comes once the loader waits again.
        pumpFor(session, idleBeforeKey);
    }
    sendBytes(session, "\x1b");
    if (waitForExit(session) != 0) {
        std::fprintf(stderr, "the loader did not end with status 0\n");
        std::exit(1);
    }
    return callsIn(log);
}

int total(const std::map<std::string, int>& calls) {
    int sum = 0;
    for (const auto& [name, count] : calls)
        sum += count;
    return sum;
}

void measure(const fs::path& folder, const char* what, const std::string& cacheHome) {
    std::map<std::string, std::vector<double>> perCall;
    std::vector<double> totals;
    std::vector<double> wholeRuns;
    for (int pair = 0; pair < pairs; ++pair) {
        const std::map<std::string, int> base = runWithMoves(folder, 0, cacheHome);
        std::map<std::string, int> moved = runWithMoves(folder, movesPerRun, cacheHome);
        wholeRuns.push_back(total(base));
        double sum = 0;
        for (const auto& [name, count] : base)
            moved[name] -= count;
        for (const auto& [name, count] : moved) {
            const double perKey = static_cast<double>(count) / movesPerRun;
            perCall[name].push_back(perKey);
            sum += perKey;
        }
        totals.push_back(sum);
    }
    std::printf("Loader %s: system calls per key (strace, median of %d pairs of runs, %d moves)\n",
                what, pairs, movesPerRun);
    std::printf("  all calls      %6.2f   (a minimal picker: 2)\n", median(totals));
    for (auto& [name, values] : perCall) {
        values.resize(pairs, 0.0); // a call missing from some pairs counted none there
        const double value = median(values);
        if (value >= 0.005 || value <= -0.005) std::printf("  %-14s %6.2f\n", name.c_str(), value);
    }
    std::printf("  start to Esc, no move: %.0f calls\n", median(wholeRuns));
}

} // namespace

int main() {
    if (::access(stracePath, X_OK) != 0) {
        std::fprintf(stderr, "%s is needed: scripts/install-deps.sh strace\n", stracePath);
        return 1;
    }
    ScratchDirectory folder;
    // Modules that play, so that the index can hold them.
    const fs::path mods = folder.path / "mods";
    fs::create_directories(mods);
    song_index::IndexFile index =
        openTestIndex(folder.path / "cache" / "vorn" / "index.sqlite", song_index::Access::readWrite);
    for (const std::string& name : numberedModules(10)) {
        writeBytes(mods / name, tools::moduleBytes(tuneNamed("DRIFT.MOD")));
        if (!recordModule(index, mods / name)) return 1;
    }
    index = {};
    writeLoaderSettings(folder.path, mods.string() + "/", (folder.path / "player").string() + "/");
    measure(folder.path, "without an index", "no cache");
    measure(folder.path, "with an index of the folder", "cache");
    return 0;
}
