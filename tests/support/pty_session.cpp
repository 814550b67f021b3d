/*
 * Starts a program on a pseudo-terminal and plays the terminal for it. What the program writes is
 * read from the master side, kept in output, drawn on the libvterm screen, and any answers the
 * screen gives are written back. The waiting functions all read through pumpOnce, because a
 * program whose output nobody reads blocks once the kernel's buffer is full. The screen and output
 * therefore change only while a caller pumps, and the exit status is collected once, by reap, and
 * kept in the session.
 */
#include "tests/support/pty_session.h"

#include "platform/terminal/screen_renderer.h"
#include "platform/terminal/write_all.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

extern char** environ;

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;
// The longest single wait for output, so that a waiting loop soon gets round to looking for the
// program's exit.
constexpr std::chrono::milliseconds pollSlice{20};

// Takes this process's environment with the changes applied in order: "NAME=value" replaces, and a
// bare "NAME" removes.
std::vector<std::string> environmentWith(std::vector<std::string> changes) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry)
        result.emplace_back(*entry);
    // Goes in first, so that a TERM among the caller's changes erases it again and wins.
    changes.insert(changes.begin(), "TERM=" + std::string(defaultTerminalType));
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('='));
        std::erase_if(result, [&](const std::string& entry) {
            // The "=" belongs to the comparison, so that changing PATH leaves a name such as
            // PATH_EXTRA alone.
            return entry.compare(0, name.size() + 1, name + "=") == 0;
        });
        if (change.find('=') != std::string::npos) result.push_back(change);
    }
    return result;
}

// The pointers lead into the strings given, which must outlive them unchanged; the null at the end
// is how exec finds the end of the list.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

void reap(PtySession& session) {
    // A child can be waited for only once; after that its number no longer belongs to it.
    if (session.exited) return;
    int status = 0;
    if (::waitpid(session.child, &status, WNOHANG) != session.child) return;
    session.exited = true;
    // Follows the shell's way of telling a signal: SIGKILL, 9, gives 137.
    session.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reads what the program wrote within wait, and then whatever else is already there (up to
// 64 KiB, so that a program that never stops writing cannot hold the caller); false when
// there was nothing.
bool pumpOnce(PtySession& session, std::chrono::milliseconds wait) {
    bool received = false;
    // Only the first poll waits; later ones take what is ready, and 16 reads of 4096 bytes make
    // the 64 KiB.
    for (int reads = 0, timeout = static_cast<int>(wait.count()); reads < 16;
         ++reads, timeout = 0) {
        pollfd output{session.master, POLLIN, 0};
        if (::poll(&output, 1, timeout) <= 0 || (output.revents & POLLIN) == 0) return received;
        char bytes[4096];
        const ssize_t n = ::read(session.master, bytes, sizeof bytes);
        if (n <= 0) return received;
        const std::string_view chunk(bytes, static_cast<std::size_t>(n));
        session.output += chunk;
        feed(session.screen, chunk);
        const std::string answers = takeAnswers(session.screen);
        // The answers, such as a cursor report, reach the program as if typed; a program that
        // waits for one would otherwise hang.
        if (!answers.empty()) platform::writeAllBestEffort(session.master, answers);
        received = true;
    }
    return received;
}

// The kernel hands a long update over in pieces; the program brackets those as synchronized
// updates, and a screen inside one is not yet what the program drew.
bool insideSynchronizedUpdate(const PtySession& session) {
    // Only the last begin matters: the update is open if no end follows it, and with no begin at
    // all there is none.
    const std::size_t begin = session.output.rfind(platform::beginSynchronizedUpdate);
    return begin != std::string::npos &&
           session.output.find(platform::endSynchronizedUpdate, begin) == std::string::npos;
}

std::chrono::milliseconds until(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // With 500 ms left this gives 20, with 7 it gives 7, and past the deadline 0, since a negative
    // wait would block poll for good.
    return std::clamp(left, std::chrono::milliseconds{0}, pollSlice);
}

} // namespace

PtySession::PtySession(const PtyProgram& program) : screen(program.rows, program.columns) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    char slaveName[128];
    if (::ptsname_r(master, slaveName, sizeof slaveName) != 0)
        throw std::runtime_error("no pseudo-terminal name");
    // Set before the fork, so that the program finds the right size at its first look.
    const winsize size{static_cast<unsigned short>(program.rows),
                       static_cast<unsigned short>(program.columns), 0, 0};
    ::ioctl(master, TIOCSWINSZ, &size);
    // Held open here too, so the output stays readable and the mode stays put after the
    // program has closed its side.
    slave = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
    ::tcgetattr(master, &startMode);

    std::vector<std::string> arguments{program.path};
    arguments.insert(arguments.end(), program.arguments.begin(), program.arguments.end());
    std::vector<std::string> environment = environmentWith(program.environment);
    // Built before the fork, which leaves the child only system calls to make before exec.
    std::vector<char*> argv = pointersTo(arguments);
    std::vector<char*> envp = pointersTo(environment);

    child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        // As a shell starts a program: no signal blocked, none ignored (a test run in the
        // background may have been started with SIGINT and SIGQUIT ignored).
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // exec resets handled signals by itself but keeps ignored ones ignored, hence the loop;
        // the two left out cannot be changed.
        for (int signal = 1; signal < NSIG; ++signal)
            if (signal != SIGKILL && signal != SIGSTOP) ::signal(signal, SIG_DFL);
        ::setsid();
        // setsid left the child without a controlling terminal. Taking this one is what lets
        // Ctrl-C and size changes reach it as signals.
        const int terminal = ::open(slaveName, O_RDWR);
        if (terminal < 0) ::_exit(126);
        ::ioctl(terminal, TIOCSCTTY, 0);
        for (int fd = 0; fd < 3; ++fd)
            ::dup2(terminal, fd);
        // A number up to 2 would itself be one of the three standard streams and must stay open.
        if (terminal > 2) ::close(terminal);
        if (!program.workingDirectory.empty() && ::chdir(program.workingDirectory.c_str()) != 0)
            ::_exit(126);
        ::execve(program.path.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
}

PtySession::~PtySession() {
    if (child > 0) {
        ::kill(-child, SIGKILL); // the whole group: the program and anything it started
        ::kill(child, SIGKILL);  // and the program before it has made that group its own
        // Collects the killed child so that no zombie stays behind; one already reaped has nothing
        // left to collect.
        if (!exited) ::waitpid(child, nullptr, 0);
    }
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
}

// Bytes written to the master arrive as typed input under the mode the program has set, so "\x03"
// may become SIGINT.
void sendBytes(PtySession& session, std::string_view bytes) {
    platform::writeAllBestEffort(session.master, bytes);
}

bool pumpUntil(PtySession& session, const std::function<bool(const VtermScreen&)>& done,
               std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Checked before any reading, so a condition that already holds returns at once.
        if (!insideSynchronizedUpdate(session) && done(session.screen)) return true;
        if (Clock::now() >= deadline) return false;
        if (pumpOnce(session, until(deadline))) continue;
        reap(session);
        // After the exit, what is still buffered is read first. The last check skips the test for
        // an open update, as no end of it can come any more.
        if (session.exited && !pumpOnce(session, std::chrono::milliseconds{0}))
            return done(session.screen);
    }
}

void pumpFor(PtySession& session, std::chrono::milliseconds duration) {
    const auto deadline = Clock::now() + duration;
    while (Clock::now() < deadline)
        pumpOnce(session, until(deadline));
}

bool waitForStop(PtySession& session, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        // WUNTRACED reports a stop as well as an end, and WIFSTOPPED tells them apart. Pumping
        // between the looks keeps the program from blocking on its output before it can stop.
        if (::waitpid(session.child, &status, WUNTRACED | WNOHANG) == session.child)
            return WIFSTOPPED(status);
        if (Clock::now() >= deadline) return false;
        pumpFor(session, std::chrono::milliseconds(1));
    }
}

int waitForExit(PtySession& session, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!session.exited) {
        // -1 means still running at the deadline; it cannot be mistaken for an exit code, which is
        // 0 or more.
        if (Clock::now() >= deadline) return -1;
        if (!pumpOnce(session, until(deadline))) reap(session);
    }
    // The slave side held open here keeps the last output readable after the exit, so it is
    // drained before returning.
    while (pumpOnce(session, std::chrono::milliseconds{0})) {
    }
    return session.exitCode;
}

termios terminalMode(const PtySession& session) {
    termios mode{};
    ::tcgetattr(session.master, &mode);
    return mode;
}

bool sameMode(const termios& a, const termios& b) {
    // Compares field by field, leaving out the line discipline, the speeds and any padding in the
    // structure.
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool modeAsFound(const PtySession& session) {
    return sameMode(terminalMode(session), session.startMode);
}

void resizeTerminal(PtySession& session, int rows, int columns) {
    // Both sides need the new size: the program asks the kernel for it, while the tests read the
    // libvterm screen.
    vterm_set_size(session.screen.vterm, rows, columns);
    session.screen.rows = rows;
    session.screen.columns = columns;
    const winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0,
                       0};
    ::ioctl(session.master, TIOCSWINSZ, &size); // the kernel sends SIGWINCH to the group
}

// Signals the whole group, which carries the child's number once the child has called setsid;
// before that there is no such group, so the program should have shown output first.
void signalProgram(PtySession& session, int signal) {
    ::kill(-session.child, signal);
}

} // namespace testing_support
