#pragma once
// The lifeline between a program and a child it starts: a pipe whose write end only the
// parent holds (close-on-exec), so that its read end reports a hang-up the moment the parent
// has ended, in whatever way, SIGKILL included. The read end is inherited through any
// program in between (a shell-script wrapper) and named in the environment variable
// VORN_LIFELINE; the key wait of the program at its end watches it (platform/terminal.h).

#include <string>
#include <vector>

namespace platform {

// The read end named in this program's environment, checked to be a pipe; -1 for none.
// Looked up once; it is closed on exec, so a child of this program watches its own.
int inheritedLifeline();

// A lifeline for a child about to start, held for as long as it lives.
struct ChildLifeline {
    int readEnd = -1;        // inherited by the child, closed here once it has started
    int writeEnd = -1;       // kept until the child has ended
    std::string environment; // "VORN_LIFELINE=n" for the child; empty without a pipe

    ChildLifeline();
    ~ChildLifeline();
    ChildLifeline(const ChildLifeline&) = delete;
    ChildLifeline& operator=(const ChildLifeline&) = delete;
};

// The environment for the child: this program's, with the lifeline's variable in place of
// any it inherited.
std::vector<std::string> childEnvironment(const ChildLifeline& lifeline);

// Closes the read end, once the child holds its own copy.
void handOver(ChildLifeline& lifeline);

} // namespace platform
