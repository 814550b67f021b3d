/*
 * Runs a program through the command interpreter while the terminal is lent to it, and returns how
 * it ended as one number. The arguments are checked first; then the tone is stopped, the screen
 * shown, the terminal released, the child run and the terminal reclaimed, in that order. An error
 * from runChild is raised after the reclaim, so that its report finds the terminal back with the
 * console.
 */
#include "console/run_command.h"

#include "console/failure_numbers.h"
#include "console/program_end.h"
#include "console/text_console.h"
#include "console/tones.h"
#include "platform/terminal/child_process.h"

#include <cerrno>
#include <cstdlib>
#include <sys/wait.h>

namespace console {
namespace {

std::string interpreter() {
    const char* comspec = std::getenv("COMSPEC");
    return comspec != nullptr ? comspec : "/bin/sh";
}

} // namespace

int runCommand(TextConsole& console, std::string_view commandLine,
               const std::vector<std::string>& words) {
    std::string answer;
    return runCommand(console, commandLine, words, answer);
}

int runCommand(TextConsole& console, std::string_view commandLine,
               const std::vector<std::string>& words, std::string& answer) {
    if (commandLine.size() > longestCommandLine || words.empty()) raiseFailure(illegalFunctionCall);

    // The first word becomes "$0" and the rest "$@": the script runs them unsplit. A program
    // beginning with "-" would be an option of exec; "./" keeps it the same relative path.
    std::vector<std::string> argv{interpreter(), "-c", "exec \"$0\" \"$@\""};
    argv.push_back(words.front().starts_with('-') ? "./" + words.front() : words.front());
    argv.insert(argv.end(), words.begin() + 1, words.end());

    stopTone(console);
    // The cursor is shown for the child; the console's own setting is put back for later screen
    // updates.
    const bool visible = console.cursorVisible;
    console.cursorVisible = true;
    flushScreen(console);
    console.cursorVisible = visible;
    platform::releaseTerminal(console.terminal);
    int waitStatus = 0;
    const int error = platform::runChild(argv, waitStatus, answer);
    platform::reclaimTerminal(console.terminal, console.row, console.column);

    if (error == ENOMEM || error == EAGAIN) raiseFailure(outOfMemory);
    if (error != 0) raiseFailure(illegalFunctionCall);
    // An exit code of 3 gives 3, and an end by SIGKILL (9) gives 137.
    return WIFSIGNALED(waitStatus) ? 128 + WTERMSIG(waitStatus) : WEXITSTATUS(waitStatus);
}

} // namespace console
