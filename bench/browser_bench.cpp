// Figures for the browser as a user's terminal sees it, the loader running in a
// pseudo-terminal: bytes sent for one move and for a refused one, the time from a key to the
// finished screen update (against raw `cat` in the same terminal, the floor any program
// has), on a folder of 8.3 names and on one of long names, where every move also rewrites
// row 25 with the file's own name, the processor time taken while waiting for a key, and the
// time to the finished browser screen after the title key for 1,000 files.
//
// Usage: browser_bench [OTHER_VORNLOAD] - with another build of the loader, its moves are
// measured in the same run, for a ratio that the machine's noise does not skew.

#include "bench/median.h"
#include "tests/support/browser_session.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/terminal_keys.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::median;
using namespace testing_support;
using Clock = std::chrono::steady_clock;

double percentile90(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() * 9 / 10];
}

double microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// Reads what the program sends, straight from the terminal, until done holds on it; returns
// when the read that completed it returned. Replies to cursor reports are not needed here.
Clock::time_point readUntil(PtySession& session, std::size_t since,
                            bool (*done)(const PtySession&, std::size_t)) {
    for (;;) {
        pollfd output{session.master, POLLIN, 0};
        if (::poll(&output, 1, static_cast<int>(defaultTimeout.count())) <= 0) {
            std::fprintf(stderr, "no output within the time limit\n");
            std::exit(1);
        }
        char bytes[65536];
        const ssize_t n = ::read(session.master, bytes, sizeof bytes);
        const Clock::time_point at = Clock::now();
        if (n <= 0) {
            std::fprintf(stderr, "the program's terminal closed\n");
            std::exit(1);
        }
        session.output.append(bytes, static_cast<std::size_t>(n));
        feed(session.screen, std::string_view(bytes, static_cast<std::size_t>(n)));
        if (done(session, since)) return at;
    }
}

// The processor time of a process so far: from the scheduler in nanoseconds where it
// reports it, else from utime + stime in clock ticks.
struct CpuTime {
    double schedulerSeconds = -1;
    double tickSeconds = 0;
};

CpuTime cpuTimeOf(pid_t pid) {
    CpuTime time;
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    unsigned long long runNanoseconds = 0;
    if (schedstat >> runNanoseconds)
        time.schedulerSeconds = static_cast<double>(runNanoseconds) / 1e9;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name, which is in parentheses and may hold blanks.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    time.tickSeconds =
        static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    return time;
}

struct Loader {
    ScratchDirectory folder;
    std::unique_ptr<PtySession> session;

    explicit Loader(const std::vector<std::string>& names,
                    const std::string& program = VORNLOAD_PATH) {
        makeModules(folder.path / "mods", names);
        writeLoaderSettings(folder.path, (folder.path / "mods").string() + "/",
                            (folder.path / "player").string() + "/");
        PtyProgram loader = loaderIn(folder.path);
        loader.path = program;
        session = std::make_unique<PtySession>(loader);
        if (!pumpUntil(*session, [](const VtermScreen& s) { return screenContains(s, "<KEY>"); })) {
            std::fprintf(stderr, "no title screen\n%s", dump(session->screen).c_str());
            std::exit(1);
        }
    }
};

bool showsFinishedBrowser(const PtySession& session, std::size_t since) {
    return session.output.find("Loader.", since) != std::string::npos;
}

// One key and the update it leads to: the time from the key to the read that completed it,
// and the bytes it took.
struct Update {
    double microseconds;
    std::size_t bytes;
};

Update timedKey(PtySession& session, std::string_view key,
                bool (*done)(const PtySession&, std::size_t)) {
    const std::size_t since = session.output.size();
    const Clock::time_point sent = Clock::now();
    sendBytes(session, key);
    const Clock::time_point finished = readUntil(session, since, done);
    pumpFor(session, std::chrono::milliseconds(2)); // anything after it would count too
    return {microseconds(finished - sent), session.output.size() - since};
}

bool highlightOnSecondEntry(const PtySession& session, std::size_t) {
    return onlyHighlightAt(session.screen, 2, 19);
}

bool highlightOnFirstEntry(const PtySession& session, std::size_t) {
    return onlyHighlightAt(session.screen, 2, 1);
}

bool anyByte(const PtySession& session, std::size_t since) {
    return session.output.size() > since;
}

constexpr int moves = 200;

struct Moves {
    std::vector<double> latencies;
    std::vector<double> bytes;
};

// Back and forth between the first two entries of a folder of ten.
void measureMoves(Loader& browser, Moves& into) {
    for (int i = 0; i < moves; ++i) {
        const bool toRight = i % 2 == 0;
        const Update update = timedKey(*browser.session, toRight ? right : left,
                                       toRight ? highlightOnSecondEntry : highlightOnFirstEntry);
        into.latencies.push_back(update.microseconds);
        into.bytes.push_back(static_cast<double>(update.bytes));
    }
}

bool startBrowser(Loader& browser) {
    sendBytes(*browser.session, " ");
    return pumpUntil(*browser.session, showsHelpText);
}

// Ten long names of different lengths: each move changes what row 25 shows.
std::vector<std::string> longNames() {
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i)
        names.push_back("Track " + std::to_string(i) + std::string(static_cast<std::size_t>(5 * i), '-') +
                        " of the long album.mod");
    return names;
}

void printMoves(const char* what, const Moves& measured) {
    std::printf("%-34s bytes median %.0f, max %.0f; key to update median %.1f us, p90 %.1f us\n",
                what, median(measured.bytes),
                *std::max_element(measured.bytes.begin(), measured.bytes.end()),
                median(measured.latencies), percentile90(measured.latencies));
}

} // namespace

int main(int argc, char** argv) {
    constexpr int draws = 21;
    const std::string other = argc > 1 ? argv[1] : "";

    // Moves in the 10-entry example; on long names; and the same with the other loader, the
    // folders taking turns so that the machine's load falls on each alike.
    Loader browser(numberedModules(10));
    Loader named(longNames());
    std::unique_ptr<Loader> otherBrowser;
    std::unique_ptr<Loader> otherNamed;
    if (!other.empty()) {
        otherBrowser = std::make_unique<Loader>(numberedModules(10), other);
        otherNamed = std::make_unique<Loader>(longNames(), other);
    }
    for (Loader* loader : {&browser, &named, otherBrowser.get(), otherNamed.get()})
        if (loader != nullptr && !startBrowser(*loader)) return 1;
    Moves shortMoves, longMoves, otherShortMoves, otherLongMoves;
    for (int round = 0; round < 5; ++round) {
        measureMoves(browser, shortMoves);
        measureMoves(named, longMoves);
        if (!other.empty()) {
            measureMoves(*otherBrowser, otherShortMoves);
            measureMoves(*otherNamed, otherLongMoves);
        }
    }
    const std::vector<double>& latencies = shortMoves.latencies;
    const std::vector<double>& moveBytes = shortMoves.bytes;

    // A refused move: up on the first row.
    const std::size_t bellsBefore = static_cast<std::size_t>(browser.session->screen.bells);
    const std::size_t beforeRefusal = browser.session->output.size();
    sendBytes(*browser.session, "\x1b[A");
    readUntil(*browser.session, beforeRefusal, anyByte);
    pumpFor(*browser.session, std::chrono::milliseconds(50));
    const std::string refusal = browser.session->output.substr(beforeRefusal);
    const bool bellAlone = refusal == "\a" && static_cast<std::size_t>(
                                                  browser.session->screen.bells) == bellsBefore + 1;

    // Waiting for a key.
    pumpFor(*browser.session, std::chrono::milliseconds(300)); // the refusal's note ends
    const CpuTime idleStart = cpuTimeOf(browser.session->child);
    const Clock::time_point idleFrom = Clock::now();
    pumpFor(*browser.session, std::chrono::seconds(3));
    const double idleSeconds = std::chrono::duration<double>(Clock::now() - idleFrom).count();
    const CpuTime idleEnd = cpuTimeOf(browser.session->child);

    // The floor: raw `cat`, which sends each key straight back.
    PtySession echo(PtyProgram{.path = "/bin/sh",
                               .arguments = {"-c", "stty raw -echo && echo ready && exec cat"},
                               .environment = {},
                               .workingDirectory = {}});
    if (!pumpUntil(echo, [](const VtermScreen& s) { return screenContains(s, "ready"); })) return 1;
    std::vector<double> echoLatencies;
    for (int i = 0; i < moves; ++i)
        echoLatencies.push_back(timedKey(echo, "x", anyByte).microseconds);

    // The browser screen after the title key, 1,000 files against 10.
    std::vector<double> thousand;
    std::vector<double> thousandCpu;
    std::vector<double> ten;
    for (int i = 0; i < draws; ++i) {
        Loader big(numberedModules(1000));
        const CpuTime before = cpuTimeOf(big.session->child);
        thousand.push_back(timedKey(*big.session, " ", showsFinishedBrowser).microseconds);
        const CpuTime after = cpuTimeOf(big.session->child);
        if (before.schedulerSeconds >= 0)
            thousandCpu.push_back((after.schedulerSeconds - before.schedulerSeconds) * 1e6);
        Loader small(numberedModules(10));
        ten.push_back(timedKey(*small.session, " ", showsFinishedBrowser).microseconds);
    }

    std::printf("browser figures (loader in a pseudo-terminal, medians of one run)\n");
    std::printf("bytes for one allowed move:        median %.0f, max %.0f (limit 55)\n",
                median(moveBytes), *std::max_element(moveBytes.begin(), moveBytes.end()));
    std::printf("bytes for a refused move:          %zu (%s)\n", refusal.size(),
                bellAlone ? "the bell alone" : "NOT the bell alone");
    std::printf("key to finished update, move:      median %.1f us, p90 %.1f us over %d moves "
                "(goal 250 us; %.2f x goal)\n",
                median(latencies), percentile90(latencies), static_cast<int>(latencies.size()),
                median(latencies) / 250.0);
    std::printf("key to echo, raw cat (floor):      median %.1f us; loader/cat %.2f\n",
                median(echoLatencies), median(latencies) / median(echoLatencies));
    printMoves("moves, 8.3 names:", shortMoves);
    printMoves("moves, long names (row 25):", longMoves);
    std::printf("long names against 8.3 names:      latency %.2f x\n",
                median(longMoves.latencies) / median(latencies));
    if (!other.empty()) {
        printMoves("other loader, 8.3 names:", otherShortMoves);
        printMoves("other loader, long names:", otherLongMoves);
        std::printf("this loader against the other:     8.3 names latency %.2f x, long names "
                    "latency %.2f x\n",
                    median(latencies) / median(otherShortMoves.latencies),
                    median(longMoves.latencies) / median(otherLongMoves.latencies));
    }
    const double idleCpu = idleEnd.schedulerSeconds >= 0
                               ? idleEnd.schedulerSeconds - idleStart.schedulerSeconds
                               : idleEnd.tickSeconds - idleStart.tickSeconds;
    std::printf("CPU while waiting for a key:       %.1f%% of a core over %.1f s "
                "(%.1f us run time; utime+stime %.2f s)\n",
                100.0 * idleCpu / idleSeconds, idleSeconds, idleCpu * 1e6,
                idleEnd.tickSeconds - idleStart.tickSeconds);
    std::printf("browser screen after title key:    1,000 files median %.2f ms, 10 files %.2f ms "
                "(ratio %.2f) over %d runs\n",
                median(thousand) / 1000, median(ten) / 1000, median(thousand) / median(ten), draws);
    if (!thousandCpu.empty())
        std::printf("  loader CPU for the 1,000-file screen: median %.2f ms\n",
                    median(thousandCpu) / 1000);
    return 0;
}
