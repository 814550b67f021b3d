#pragma once
// Runs a program in a pseudo-terminal of its own (its controlling terminal, 80 x 25 unless
// asked otherwise) and shows its output in a VtermScreen, the way a user would see it.
// Every wait has a time limit, and the destructor kills whatever is left of the program.

#include "tests/support/vterm_screen.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>
#include <vector>

namespace testing_support {

inline constexpr std::chrono::milliseconds defaultTimeout{5000};

// The terminal type a program sees unless its environment says otherwise, whatever the
// tests were started in: the emulator erases in the background set, as this type promises.
inline constexpr std::string_view defaultTerminalType = "xterm-256color";

struct PtyProgram {
    std::string path;                     // run as given (no PATH search)
    std::vector<std::string> arguments;   // after argv[0], which is path
    std::vector<std::string> environment; // "NAME=value" sets or replaces, "NAME" removes,
                                          // after TERM=defaultTerminalType
    std::string workingDirectory;         // empty: the test's own
    int rows = 25;
    int columns = 80;
};

struct PtySession {
    int master = -1;
    int slave = -1;   // held open so output stays readable after the program ends
    pid_t child = -1; // also the child's process group and session
    bool exited = false;
    int exitCode = -1;   // once exited: the exit status, or 128 + the signal that ended it
    termios startMode{}; // the terminal mode before the program started
    std::string output;  // every byte the program wrote, in order
    VtermScreen screen;

    explicit PtySession(const PtyProgram& program);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;
};

// Types bytes at the keyboard.
void sendBytes(PtySession& session, std::string_view bytes);

// Feeds the program's output to session.screen (and the emulator's answers, such as cursor
// reports, back to the program) until done(screen) holds on a screen the program finished
// drawing (never in the middle of a synchronized update); false when timeout passed first
// or the program's side of the terminal closed with done still false.
bool pumpUntil(PtySession& session, const std::function<bool(const VtermScreen&)>& done,
               std::chrono::milliseconds timeout = defaultTimeout);
// Feeds output for exactly this long, for checks that nothing more happens.
void pumpFor(PtySession& session, std::chrono::milliseconds duration);

// Waits for the program to end, feeding its output meanwhile. Returns exitCode, or -1 when
// timeout passed first (the program is left running; the destructor kills it).
int waitForExit(PtySession& session, std::chrono::milliseconds timeout = defaultTimeout);

// Waits for the program to stop (after a SIGTSTP), feeding its output meanwhile; false when
// timeout passed first.
bool waitForStop(PtySession& session, std::chrono::milliseconds timeout = defaultTimeout);

// The terminal's mode now (as the program left it, once it has ended).
termios terminalMode(const PtySession& session);
// Whether two modes agree in every flag and control character that raw mode changes.
bool sameMode(const termios& a, const termios& b);
// Whether the terminal is in the mode it had before the program started.
bool modeAsFound(const PtySession& session);

// Resizes the terminal; the program gets SIGWINCH. The emulator takes the new size too.
void resizeTerminal(PtySession& session, int rows, int columns);
// Sends a signal to the program's process group.
void signalProgram(PtySession& session, int signal);

} // namespace testing_support
