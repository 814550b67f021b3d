#pragma once
// The signal side of the terminal: what a signal handler may do to the terminal, and how a
// resize or a resume reaches the key wait. A handler only uses what was published here
// before it ran.

#include "platform/terminal/restore_plan.h"

#include <csignal>
#include <cstddef>
#include <sys/types.h>

namespace platform {

// Installs the handlers (once per process; a signal that was ignored when the program
// started stays ignored).
void watchSignals();

// The signals among them that come to the process from outside (the user, another program,
// the terminal), not from a fault of the thread that runs.
inline constexpr int signalsFromOutside[] = {SIGTERM, SIGHUP,  SIGQUIT, SIGINT,
                                             SIGTSTP, SIGCONT, SIGWINCH};

// Hands the handlers the plan for the terminal's state from now on, in one step.
void publishRestorePlan(const RestorePlan& plan);
// Stops the handlers from touching fd, which is about to be closed.
void forgetSignalTerminal(int fd);

// The child process that an ending SIGTERM or SIGHUP is passed on to, and waited for (up to
// a second), before the terminal is restored and the program ends; 0 for none. With
// killAfterGrace, a child still there after that second gets SIGKILL.
void setSignalChild(pid_t child, bool killAfterGrace = false);

// A file that an ending signal removes, a temporary one that no end may leave behind; the
// string stays alive until this is called again with nullptr.
void setSignalRemovedFile(const char* path);

// A file that a signal asking the program to end (SIGTERM, SIGHUP, SIGINT, SIGQUIT) writes
// in its last moments with system calls only: content into temporary (made afresh), synced,
// then renamed over target. nullptr for none; what it points to stays alive and unchanged
// until this is called again.
struct SignalWrittenFile {
    const char* target = nullptr;
    const char* temporary = nullptr;
    const char* content = nullptr;
    std::size_t size = 0;
};
void setSignalWrittenFile(const SignalWrittenFile* file);
// True once such a signal's handler has begun: a file it may be writing is not to be changed.
bool signalEndUnderway();

// While one lives, the signals by which a user or another program asks this one to end
// (SIGTERM, SIGHUP, SIGINT, SIGQUIT) wait, and arrive once it is gone: for steps that an end
// must not come between.
struct HeldEndingSignals {
    sigset_t previous{};

    HeldEndingSignals();
    ~HeldEndingSignals();
    HeldEndingSignals(const HeldEndingSignals&) = delete;
    HeldEndingSignals& operator=(const HeldEndingSignals&) = delete;
};

// The read end of the pipe that a resize or a resume writes a byte to; -1 before
// watchSignals.
int signalWakeFd();
// Empties that pipe once a wait has woken.
void drainSignalWake();
// Ends the program as SIGHUP does: the child ended first, the terminal restored, a temporary
// file removed; with the terminal gone, nothing is written to it.
[[noreturn]] void endAsHungUp(bool terminalGone);

// True once after every resize or resume: the terminal's content is no longer known.
bool takeScreenDisturbed();

} // namespace platform
