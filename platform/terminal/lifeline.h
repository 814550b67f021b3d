#pragma once
// The lifeline between a program and a child it starts: a pipe whose write end only the
// parent holds (close-on-exec), so that its read end reports a hang-up the moment the parent
// has ended, in whatever way, SIGKILL included. The read end is inherited through any
// program in between (a shell-script wrapper) and named in the environment variable
// VORN_LIFELINE; the key wait of the program at its end watches it (platform/terminal/terminal.h).

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The read end named in this program's environment, checked to be a pipe; -1 for none.
// Looked up once; it is closed on exec, so a child of this program watches its own.
int inheritedLifeline();

// A lifeline for a child about to start, held for as long as it lives; beside it a pipe the
// other way, whose write end the child inherits (named in VORN_ANSWER), for a few bytes the
// child leaves its parent (vorn: the listing name of the last song it played).
struct ChildLifeline {
    int readEnd = -1;        // inherited by the child, closed here once it has started
    int writeEnd = -1;       // kept until the child has ended
    std::string environment; // "VORN_LIFELINE=n" for the child; empty without a pipe
    int answerReadEnd = -1;  // read here once the child has ended
    int answerWriteEnd = -1; // inherited by the child, closed here once it has started
    std::string answerEnvironment; // "VORN_ANSWER=n"; empty without a pipe

    ChildLifeline();
    ~ChildLifeline();
    ChildLifeline(const ChildLifeline&) = delete;
    ChildLifeline& operator=(const ChildLifeline&) = delete;
};

// The environment for the child: this program's, with the lifeline's variable in place of
// any it inherited.
std::vector<std::string> childEnvironment(const ChildLifeline& lifeline);

// Closes the ends the child holds its own copies of.
void handOver(ChildLifeline& lifeline);

// What the child left in the answer pipe, once it has ended; empty for nothing.
std::string childAnswer(ChildLifeline& lifeline);

// Whether this program was started with an answer pipe (by the loader, or through a wrapper
// it started).
bool answerPipeInherited();
// Leaves text for the parent in the inherited answer pipe, replacing nothing: the parent
// takes the last line written. Nothing happens without a pipe.
void answerParent(std::string_view text);

} // namespace platform
