#pragma once
// Starting a program as a child process and waiting for it.

#include <string>
#include <vector>

namespace platform {

// Runs argv[0] (a path, or a name looked up on PATH) with argv and waits until it ends.
// Returns 0 once it has run, or the errno that kept it from starting. While it runs, Ctrl+C
// and Ctrl+\ on the terminal reach the child only, and a SIGTERM or SIGHUP that ends this
// program ends the child first (platform/terminal_signals.h). The child gets a lifeline
// (platform/terminal/lifeline.h): a program that watches it ends soon after this one in any
// end, even where a wrapper between the two outlives this program.
int runChild(const std::vector<std::string>& argv);
// The same, handing back the child's wait status (as waitpid gives it) once it has run.
int runChild(const std::vector<std::string>& argv, int& waitStatus);
// The same, handing back too the last line the child left in its answer pipe.
int runChild(const std::vector<std::string>& argv, int& waitStatus, std::string& answer);

} // namespace platform
