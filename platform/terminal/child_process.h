#pragma once
// Starting a program as a child process and waiting for it.

#include <string>
#include <vector>

namespace platform {

// Runs argv[0] (a path, or a name looked up on PATH) with argv and waits until it ends.
// Returns 0 once it has run, or the errno that kept it from starting. While it runs, Ctrl+C
// and Ctrl+\ on the terminal reach the child only, and a SIGTERM or SIGHUP that ends this
// program ends the child first (platform/terminal/terminal_signals.h). The child gets a lifeline
// (platform/terminal/lifeline.h): a program that watches it ends soon after this one in any
// end, even where a wrapper between the two outlives this program.
int runChild(const std::vector<std::string>& argv);
// What becomes of a child that has not ended a second after it was asked to, by an end of
// this program or by the cut of this program's own lifeline.
enum class Outliving {
    leftToEnd, // it goes on: a program of ours that ends itself (vorn started by the loader)
    killed,    // SIGKILL: a program of any kind (the player VORN_PLAYER names)
};

// The same, handing back the child's wait status (as waitpid gives it) once it has run.
int runChild(const std::vector<std::string>& argv, int& waitStatus,
             Outliving outliving = Outliving::leftToEnd);
// The same, handing back too the last line the child left in its answer pipe.
int runChild(const std::vector<std::string>& argv, int& waitStatus, std::string& answer,
             Outliving outliving = Outliving::leftToEnd);

} // namespace platform
