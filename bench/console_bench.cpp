// What waiting for keys costs: a pollKey call with nothing typed, the processor time of a
// program that waits for a key, how soon a lone Esc arrives, and whether an arrow key split
// across two reads still arrives as one key; and how fast and small the loader starts.
// Prints its figures.

#include "bench/median.h"
#include "bench/process_status.h"
#include "console/text_console.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <pty.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using bench::median;
using Clock = std::chrono::steady_clock;
using namespace testing_support;

// Nothing is written to the master side, so each call finds the slave without input; a call that
// still returns a key ends the function with no figure.
void pollKeyWithNothingTyped() {
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
    console::TextConsole console;
    console.terminal.inputFd = slave;
    constexpr int calls = 100000;
    std::vector<double> perCall;
    for (int round = 0; round < 21; ++round) {
        const auto start = Clock::now();
        // One pair of clock readings covers the whole batch, so their own cost hardly counts:
        // 50,000,000 ns for a round gives 500 ns a call.
        for (int i = 0; i < calls; ++i)
            if (!console::pollKey(console).empty()) return;
        const std::chrono::duration<double, std::nano> elapsed = Clock::now() - start;
        perCall.push_back(elapsed.count() / calls);
    }
    std::printf("pollKey with no key waiting: median %.0f ns per call\n", median(perCall));
    // The console outlives both closes below, so it lets go of the slave's descriptor first.
    console.terminal.inputFd = -1;
    ::close(master);
    ::close(slave);
}

// Fields 14 and 15 of the stat line, split at blanks, are user and system time in clock ticks. The
// count relies on a command name without blanks; a file that can't be read gives 0.
long processorTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int i = 1; i <= 15 && stat >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

void processorTimeWhileWaiting() {
    ScratchDirectory folder;
    PtyProgram program;
    program.path = VORNLOAD_PATH;
    program.workingDirectory = folder.path.string();
    PtySession session{program};
    if (!pumpUntil(session, [](const VtermScreen& s) { return screenContains(s, "<KEY>"); }))
        return;
    // Counted only once the title screen is up, so the loader's start-up work stays out of the
    // difference.
    const long before = processorTicks(session.child);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const long after = processorTicks(session.child);
    // With 100 ticks a second, 3 ticks over the 3 s make 100 * 3 / (3 * 100) = 1 %, so one tick is
    // the finest step, about 0.3 %.
    const double share = 100.0 * static_cast<double>(after - before) /
                         (3.0 * static_cast<double>(::sysconf(_SC_CLK_TCK)));
    std::printf("processor time while the title screen waits 3 s for a key: %.1f%% of a core\n",
                share);
}

void startToTitleScreen() {
    ScratchDirectory folder;
    PtyProgram program;
    program.path = VORNLOAD_PATH;
    program.workingDirectory = folder.path.string();
    std::vector<double> startTimes;
    std::vector<double> peaks;
    for (int run = 0; run < 21; ++run) {
        // The clock starts before the session is built, so launching the process is part of the
        // time.
        const auto start = Clock::now();
        PtySession session{program};
        if (!pumpUntil(session, [](const VtermScreen& s) { return screenContains(s, "<KEY>"); }))
            return;
        startTimes.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // Read while the session still holds the child, since the peak comes from the running
        // process's status; KiB become MiB.
        peaks.push_back(static_cast<double>(bench::statusKiB(session.child, "VmHWM:")) / 1024.0);
    }
    std::printf(
        "program start to complete title screen: median %.2f ms, peak memory median %.2f MiB\n",
        median(startTimes), median(peaks));
}

PtyProgram probe() {
    PtyProgram program;
    program.path = std::string(TEST_PROGRAMS_DIR) + "/terminal_probe";
    return program;
}

// Keys are sent only after this holds, so the probe's own start-up doesn't count as key delay.
bool probeReady(const VtermScreen& screen) {
    return rowText(screen, 1).starts_with("READY");
}

void loneEscapeLatency() {
    std::vector<double> delays;
    for (int run = 0; run < 21; ++run) {
        // A fresh probe for each run, so the "1b" awaited on row 2 can't be left from an earlier
        // Esc.
        PtySession session{probe()};
        if (!pumpUntil(session, probeReady)) return;
        const auto start = Clock::now();
        sendBytes(session, "\x1b");
        if (!pumpUntil(session,
                       [](const VtermScreen& s) { return rowText(s, 2).starts_with("1b"); }))
            return;
        delays.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::printf("lone Esc delivered after: median %.1f ms, slowest %.1f ms (limit 50 ms)\n",
                median(delays), *std::max_element(delays.begin(), delays.end()));
}

// ESC [ A is the up arrow; the pause falls inside the sequence, where a reader that gives up too
// soon would report its pieces as separate keys.
void splitArrowKey() {
    PtySession session{probe()};
    if (!pumpUntil(session, probeReady)) return;
    sendBytes(session, "\x1b[");
    pumpFor(session, std::chrono::milliseconds(5));
    sendBytes(session, "A");
    // A fixed wait instead of one for a certain text, because a wrong decoding could show
    // anything.
    pumpFor(session, std::chrono::milliseconds(100));
    const std::string keys = rowText(session.screen, 2);
    // "00 48 " followed by blanks alone counts as one key, while "1b 5b 41" would be printed as
    // decoded. The prefix test comes first, which keeps substr(6) within the string.
    std::printf("arrow key split across two reads (5 ms apart): %s\n",
                keys.starts_with("00 48 ") &&
                        keys.substr(6).find_first_not_of(' ') == std::string::npos
                    ? "one key, up"
                    : ("decoded as: " + keys).c_str());
}

} // namespace

// A measurement that can't get its program ready returns without printing, and the next ones still
// run; the exit status stays 0.
int main() {
    pollKeyWithNothingTyped();
    processorTimeWhileWaiting();
    startToTitleScreen();
    loneEscapeLatency();
    splitArrowKey();
}
