// Signal handlers that keep the terminal usable whatever ends or stops the program.
//
// Handlers only read the restore plan published before they ran (platform/terminal/restore_plan.h:
// two slots, and one atomic index naming the one in force, so that a plan being written is
// never the one a handler reads) and only call write(), poll(), clock_gettime(), tcsetattr(),
// sigaction() and raise(), and, for a child and the files an end writes or removes, kill(),
// waitpid(), nanosleep(), open(), fsync(), close(), rename() and unlink(), which are all
// async-signal-safe.
//
//   SIGQUIT SIGINT                   the file of setSignalWrittenFile written, the plan's
//                                    restore, the removal of a temporary file, default
//                                    action, raise again
//   SIGTERM SIGHUP                   the same, with the signal passed on to the child that
//                                    runs, if any, after the file: the child is waited for
//                                    up to a second (then killed, where setSignalChild
//                                    asked) before the restore
//   SIGSEGV SIGBUS SIGABRT SIGFPE SIGILL   as SIGQUIT, no file written
//   SIGTSTP                          the plan's restore, stop; on SIGCONT raw mode and the
//                                    plan's resume bytes again, and a redraw (not while the
//                                    terminal is being given back)
//   SIGWINCH                         a byte to the wake pipe; the next key wait redraws
//
// A key wait that finds the terminal gone or the lifeline cut ends the program the way
// SIGHUP does.

#include "platform/terminal/terminal_signals.h"

#include "platform/terminal/file_in_place.h"
#include "platform/terminal/write_all.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

RestorePlan plans[2];
std::atomic<int> planInForce{0};
std::atomic<pid_t> runningChild{0};
std::atomic<bool> childKilledAfterGrace{false};
std::atomic<const char*> removedFile{nullptr};
std::atomic<const SignalWrittenFile*> writtenFile{nullptr};
std::atomic<bool> endUnderway{false};
std::atomic<bool> screenDisturbed{false};
int wakePipe[2] = {-1, -1};

// SIGINT too: in raw mode no key sends it, but another program may.
constexpr int endingSignals[] = {SIGTERM, SIGHUP,  SIGQUIT, SIGINT, SIGSEGV,
                                 SIGBUS,  SIGABRT, SIGFPE,  SIGILL};

const RestorePlan& publishedPlan() {
    return plans[planInForce.load()];
}

void restoreFromHandler(const RestorePlan& plan) {
    if (plan.fd < 0) return;
    writeAllBestEffort(plan.fd, plan.restore.view());
    ::tcsetattr(plan.fd, TCSANOW, &plan.original);
}

void setAction(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

void wake() {
    const int savedErrno = errno;
    screenDisturbed.store(true);
    if (wakePipe[1] >= 0) {
        const char byte = 'w';
        [[maybe_unused]] const ssize_t n = ::write(wakePipe[1], &byte, 1);
    }
    errno = savedErrno;
}

// A child that outlived the program would go on with the terminal that the program is about
// to restore: it gets the same request to end first.
void endChild(int signal) {
    const pid_t child = runningChild.load();
    if (child <= 0 || (signal != SIGTERM && signal != SIGHUP)) return;
    ::kill(child, signal);
    constexpr int checks = 100;
    constexpr timespec pause{0, 10'000'000};
    for (int check = 0; check < checks; ++check) {
        const pid_t ended = ::waitpid(child, nullptr, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR)) return;
        ::nanosleep(&pause, nullptr);
    }
    if (childKilledAfterGrace.load()) {
        ::kill(child, SIGKILL);
        for (int check = 0; check < checks && ::waitpid(child, nullptr, WNOHANG) == 0; ++check)
            ::nanosleep(&pause, nullptr);
    }
}

// The file written whole at a signal's end, with system calls that a handler may make.
void writeFromHandler(const SignalWrittenFile& file) {
    ::unlink(file.temporary);
    const int fd = openNewTemporary(file.temporary);
    if (fd < 0) return;
    if (writeAll(fd, {file.content, file.size}) != 0) {
        ::close(fd);
        ::unlink(file.temporary);
        return;
    }
    if (renameIntoPlace(fd, file.temporary, file.target) != 0) ::unlink(file.temporary);
}

void onEndingSignal(int signal) {
    // The handler returns before the signal raised again ends the program: whatever the
    // interrupted code does meanwhile finds its errno as it was.
    const int savedErrno = errno;
    endUnderway.store(true);
    if (signal == SIGTERM || signal == SIGHUP || signal == SIGINT || signal == SIGQUIT)
        if (const SignalWrittenFile* file = writtenFile.load()) writeFromHandler(*file);
    endChild(signal);
    restoreFromHandler(publishedPlan());
    if (const char* path = removedFile.load()) ::unlink(path);
    setAction(signal, SIG_DFL);
    ::raise(signal); // delivered with the default action once this handler returns
    errno = savedErrno;
}

void onStop(int) {
    const int savedErrno = errno;
    const RestorePlan& plan = publishedPlan();
    if (plan.rawMode) restoreFromHandler(plan);
    // SIGTSTP is blocked inside its own handler; SIGSTOP stops at once, until SIGCONT.
    ::raise(SIGSTOP);
    errno = savedErrno;
}

void onContinue(int) {
    const int savedErrno = errno;
    const RestorePlan& plan = publishedPlan();
    if (plan.resumes) {
        ::tcsetattr(plan.fd, TCSANOW, &plan.raw);
        writeAllBestEffort(plan.fd, plan.resume.view());
        wake();
    }
    errno = savedErrno;
}

void onResize(int) {
    wake();
}

} // namespace

void watchSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
    for (const int signal : endingSignals) {
        struct sigaction current {};
        ::sigaction(signal, nullptr, &current);
        if (current.sa_handler != SIG_IGN) setAction(signal, onEndingSignal);
    }
    struct sigaction current {};
    ::sigaction(SIGTSTP, nullptr, &current);
    if (current.sa_handler != SIG_IGN) setAction(SIGTSTP, onStop);
    setAction(SIGCONT, onContinue);
    setAction(SIGWINCH, onResize);
}

void publishRestorePlan(const RestorePlan& plan) {
    // Only this function writes a slot, and never the one in force: a handler that
    // interrupts it reads the plan before, one that comes after reads this one.
    const int spare = 1 - planInForce.load();
    plans[spare] = plan;
    planInForce.store(spare);
}

void forgetSignalTerminal(int fd) {
    if (publishedPlan().fd == fd) publishRestorePlan(RestorePlan{});
}

void setSignalChild(pid_t child, bool killAfterGrace) {
    childKilledAfterGrace.store(killAfterGrace);
    runningChild.store(child);
}

void setSignalRemovedFile(const char* path) {
    removedFile.store(path);
}

void setSignalWrittenFile(const SignalWrittenFile* file) {
    writtenFile.store(file);
}

bool signalEndUnderway() {
    return endUnderway.load();
}

HeldEndingSignals::HeldEndingSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT})
        sigaddset(&held, signal);
    ::sigprocmask(SIG_BLOCK, &held, &previous);
}

HeldEndingSignals::~HeldEndingSignals() {
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

int signalWakeFd() {
    return wakePipe[0];
}

void drainSignalWake() {
    // A short read took all there was: no second read to learn that the pipe is empty.
    char bytes[64];
    while (wakePipe[0] >= 0 && ::read(wakePipe[0], bytes, sizeof bytes) == sizeof bytes) {
    }
}

void endAsHungUp(bool terminalGone) {
    if (terminalGone) publishRestorePlan(RestorePlan{});
    // Even where a hang-up was ignored: the program has nothing left to work for.
    setAction(SIGHUP, onEndingSignal);
    sigset_t hangUp;
    sigemptyset(&hangUp);
    sigaddset(&hangUp, SIGHUP);
    ::sigprocmask(SIG_UNBLOCK, &hangUp, nullptr);
    ::raise(SIGHUP);
    std::_Exit(128 + SIGHUP); // not reached: the handler ends the program
}

bool takeScreenDisturbed() {
    return screenDisturbed.exchange(false);
}

} // namespace platform
