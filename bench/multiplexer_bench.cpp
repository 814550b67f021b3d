// Figures for the loader inside tmux against a bare pseudo-terminal: the bytes that reach the
// user's terminal for one move of the highlight, and the time from the key to the finished
// update there. The tmux client runs attached in a pseudo-terminal of 80 x 25 (no status
// line, its own terminal type inside, a private socket and configuration), the loader in its
// pane; the bare loader runs in another. The two take turns move by move, so that the
// machine's load falls on each alike.
//
// Usage: multiplexer_bench [MOVES]

#include "bench/median.h"
#include "tests/support/browser_session.h"
#include "tests/support/multiplexer_session.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/terminal_keys.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::median;
using namespace testing_support;
using Clock = std::chrono::steady_clock;

struct Measured {
    std::vector<double> microseconds;
    std::vector<double> bytes;
};

// One move back or forth between the first two entries, timed from the key to the read that
// completed the update; the bytes counted take in what follows it within 20 ms.
void timedMove(PtySession& session, int move, Measured& into) {
    const bool toRight = move % 2 == 0;
    const std::size_t since = session.output.size();
    const Clock::time_point sent = Clock::now();
    sendBytes(session, toRight ? right : left);
    if (!pumpUntil(session,
                   [&](const VtermScreen& s) { return onlyHighlightAt(s, 2, toRight ? 19 : 1); })) {
        std::fprintf(stderr, "the move was not shown\n%s", dump(session.screen).c_str());
        std::exit(1);
    }
    const Clock::time_point shown = Clock::now();
    pumpFor(session, std::chrono::milliseconds(20));
    into.microseconds.push_back(std::chrono::duration<double, std::micro>(shown - sent).count());
    into.bytes.push_back(static_cast<double>(session.output.size() - since));
}

double percentile90(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() * 9 / 10];
}

void print(const char* what, const Measured& measured) {
    std::printf("%-22s bytes a move median %.0f, max %.0f; key to update median %.1f us, p90 "
                "%.1f us\n",
                what, median(measured.bytes),
                *std::max_element(measured.bytes.begin(), measured.bytes.end()),
                median(measured.microseconds), percentile90(measured.microseconds));
}

bool reachBrowserOrSay(PtySession& session, const char* where) {
    if (reachBrowser(session)) return true;
    std::fprintf(stderr, "no browser %s\n%s", where, dump(session.screen).c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    const int moves = argc > 1 ? std::max(2, std::atoi(argv[1])) : 400;
    if (std::system("tmux -V >/dev/null 2>&1") != 0) {
        std::fprintf(stderr, "tmux is not installed (scripts/install-deps.sh installs it)\n");
        return 1;
    }
    ScratchDirectory folder;
    makeModules(folder.path / "mods", numberedModules(10));
    writeLoaderSettings(folder.path, (folder.path / "mods").string() + "/",
                        (folder.path / "player").string() + "/");
    writeBytes(folder.path / "tmux.conf",
               "set -g status off\nset -g default-terminal tmux-256color\nset -s escape-time 0\n");

    PtySession bare(loaderIn(folder.path));
    PtyProgram client{.path = "/usr/bin/tmux",
                      .arguments = {"-S", (folder.path / "socket").string(), "-f",
                                    (folder.path / "tmux.conf").string(), "new-session", "-c",
                                    folder.path.string(),
                                    "exec env -u COMSPEC " + shellQuoted(VORNLOAD_PATH)},
                      .environment = {"HOME=" + folder.path.string(), "TMUX"},
                      .workingDirectory = folder.path.string()};
    PtySession inTmux(client);
    if (!reachBrowserOrSay(bare, "in the bare terminal") || !reachBrowserOrSay(inTmux, "in tmux"))
        return 1;

    Measured bareMoves;
    Measured tmuxMoves;
    for (int move = 0; move < moves; ++move) {
        timedMove(bare, move, bareMoves);
        timedMove(inTmux, move, tmuxMoves);
    }
    std::printf("%d moves of the highlight between the first two entries of ten, by turns:\n",
                moves);
    print("bare pseudo-terminal", bareMoves);
    print("inside tmux", tmuxMoves);
    std::printf("inside tmux / bare: bytes %.2f, key to update %.2f (medians)\n",
                median(tmuxMoves.bytes) / median(bareMoves.bytes),
                median(tmuxMoves.microseconds) / median(bareMoves.microseconds));
    sendBytes(inTmux, "\x1b");
    waitForExit(inTmux);
    return 0;
}
