#pragma once
// The signal side of the terminal: what a signal handler may do to the terminal, and how a
// resize or a resume reaches the key wait. A handler only uses what was published here
// before it ran.

#include "platform/restore_plan.h"

namespace platform {

// Installs the handlers (once per process; a signal that was ignored when the program
// started stays ignored).
void watchSignals();

// Hands the handlers the plan for the terminal's state from now on, in one step.
void publishRestorePlan(const RestorePlan& plan);
// Stops the handlers from touching fd, which is about to be closed.
void forgetSignalTerminal(int fd);

// The read end of the pipe that a resize or a resume writes a byte to; -1 before
// watchSignals.
int signalWakeFd();
// Empties that pipe once a wait has woken.
void drainSignalWake();
// True once after every resize or resume: the terminal's content is no longer known.
bool takeScreenDisturbed();

} // namespace platform
