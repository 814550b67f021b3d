#include "platform/terminal/child_process.h"

#include "platform/terminal/lifeline.h"
#include "platform/terminal/terminal_signals.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

// Ignores the terminal's interrupt and quit signals in this process while it lives, as a
// shell does for the command it waits for.
struct IgnoredInterrupts {
    struct sigaction oldInterrupt {};
    struct sigaction oldQuit {};
    IgnoredInterrupts() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &oldInterrupt);
        sigaction(SIGQUIT, &ignore, &oldQuit);
    }
    ~IgnoredInterrupts() {
        sigaction(SIGINT, &oldInterrupt, nullptr);
        sigaction(SIGQUIT, &oldQuit, nullptr);
    }
    IgnoredInterrupts(const IgnoredInterrupts&) = delete;
    IgnoredInterrupts& operator=(const IgnoredInterrupts&) = delete;
};

struct SpawnAttributes {
    posix_spawnattr_t value{};
    SpawnAttributes() {
        posix_spawnattr_init(&value);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGWINCH, SIGPIPE})
            sigaddset(&defaults, signal);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&value, &defaults);
        posix_spawnattr_setsigmask(&value, &none);
        posix_spawnattr_setflags(&value, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&value); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

// The strings as a null-ended array, as exec takes them.
std::vector<char*> pointersTo(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (const std::string& text : strings)
        pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

constexpr int graceMs = 1000;

// Waits up to graceMs for the child behind childEnd to end; true when it has.
bool endsWithinGrace(int childEnd) {
    pollfd ended{childEnd, POLLIN, 0};
    int woken = 0;
    while ((woken = ::poll(&ended, 1, graceMs)) < 0 && errno == EINTR) {
    }
    return woken > 0;
}

// A program that waits for its child (vorn running another player) still ends with the one
// that started it: the cut lifeline ends it as a hang-up does, which passes the hang-up on
// to the child; a child to be killed gets SIGTERM first, and SIGKILL a second later.
// Returns once the child has ended.
void endWithOwnLifeline(pid_t child, Outliving outliving) {
    const int lifeline = inheritedLifeline();
    if (lifeline < 0) return;
    const int childEnd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    if (childEnd < 0) return; // a kernel without pidfd_open: the child is waited for alone
    pollfd waits[2] = {{childEnd, POLLIN, 0}, {lifeline, POLLIN, 0}};
    while (::poll(waits, 2, -1) < 0 && errno == EINTR) {
    }
    const bool cut = waits[0].revents == 0 && waits[1].revents != 0;
    if (cut && outliving == Outliving::killed) {
        ::kill(child, SIGTERM);
        if (!endsWithinGrace(childEnd)) ::kill(child, SIGKILL);
    }
    ::close(childEnd);
    if (cut) endAsHungUp(false);
}

} // namespace

int runChild(const std::vector<std::string>& argv) {
    int waitStatus = 0;
    return runChild(argv, waitStatus);
}

int runChild(const std::vector<std::string>& argv, int& waitStatus, Outliving outliving) {
    std::string answer;
    return runChild(argv, waitStatus, answer, outliving);
}

int runChild(const std::vector<std::string>& argv, int& waitStatus, std::string& answer,
             Outliving outliving) {
    if (argv.empty()) return EINVAL;
    // The handlers that pass an end on to the child, also in a program without a terminal of
    // its own (vorn running another player).
    watchSignals();
    // The child, and whatever it starts in turn, ends soon after this program in any end.
    ChildLifeline lifeline;
    const std::vector<std::string> environment = childEnvironment(lifeline);
    const std::vector<char*> arguments = pointersTo(argv);
    const std::vector<char*> variables = pointersTo(environment);

    const IgnoredInterrupts ignored;
    const SpawnAttributes attributes;
    pid_t child = 0;
    int error = 0;
    {
        // An end asked for while the child starts waits until the handlers know the child.
        const HeldEndingSignals held;
        error = posix_spawnp(&child, arguments[0], nullptr, &attributes.value, arguments.data(),
                             variables.data());
        if (error == 0) setSignalChild(child, outliving == Outliving::killed);
    }
    handOver(lifeline);
    if (error != 0) return error;
    endWithOwnLifeline(child, outliving);
    // Waited for without reaping at first: as long as the handlers may pass a signal on, the
    // number must still name this child and no other process.
    siginfo_t ended{};
    while (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) < 0 &&
           errno == EINTR) {
    }
    setSignalChild(0);
    while (waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    answer = childAnswer(lifeline);
    return 0;
}

} // namespace platform
