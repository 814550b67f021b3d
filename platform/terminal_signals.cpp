// Signal handlers that keep the terminal usable whatever ends or stops the program.
//
// Handlers only read what was prepared before they ran (atomics and two termios copies
// written before the descriptor is published) and only call write(), tcsetattr(),
// sigaction() and raise(), which are async-signal-safe.
//
//   SIGTERM SIGHUP SIGQUIT SIGINT    restore the terminal, default action, raise again
//   SIGSEGV SIGBUS SIGABRT SIGFPE SIGILL   the same
//   SIGTSTP                          restore, stop; on SIGCONT raw mode again and a redraw
//   SIGWINCH                         a byte to the wake pipe; the next key read redraws
//
// Bytes written on restore: CUP to the last console cursor (not once plain text follows the
// screen), ESC[?2026l (the end of a synchronized update the signal may have cut short),
// ESC[m (colours), ESC[?7h (autowrap), the control of the terminal's own cursor shape (only
// if the program changed it), ESC[?25h (cursor shown). On resume: ESC[?7l ESC[?25l (nothing
// once plain text follows).

#include "platform/terminal_signals.h"

#include "platform/screen_renderer.h"
#include "platform/write_all.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

std::atomic<int> terminalFd{-1};
std::atomic<bool> restoreNeeded{false};
std::atomic<const char*> shapeReset{nullptr}; // the control that puts the shape back
std::atomic<bool> plainText{false};
std::atomic<int> consoleCursor{0}; // row * 256 + column; 0 before the first update
std::atomic<bool> screenDisturbed{false};
termios originalMode{};
termios rawMode{};
int wakePipe[2] = {-1, -1};

// SIGINT too: in raw mode no key sends it, but another program may.
constexpr int endingSignals[] = {SIGTERM, SIGHUP,  SIGQUIT, SIGINT, SIGSEGV,
                                 SIGBUS,  SIGABRT, SIGFPE,  SIGILL};

// Formats without the library, which a handler may not call.
std::size_t appendDecimal(char* out, std::size_t at, int value) {
    char digits[8];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && count < sizeof digits);
    while (count > 0)
        out[at++] = digits[--count];
    return at;
}

std::size_t appendText(char* out, std::size_t at, const char* text) {
    while (*text != '\0')
        out[at++] = *text++;
    return at;
}

void restoreFromHandler() {
    const int fd = terminalFd.load();
    if (fd < 0 || !restoreNeeded.load()) return;
    char bytes[64];
    std::size_t size = 0;
    const int cursor = consoleCursor.load();
    if (cursor != 0 && !plainText.load()) {
        size = appendText(bytes, size, "\x1b[");
        size = appendDecimal(bytes, size, cursor / 256);
        bytes[size++] = ';';
        size = appendDecimal(bytes, size, cursor % 256);
        bytes[size++] = 'H';
    }
    // A signal can cut a synchronized update short; ending it lets the terminal draw again.
    size = appendText(bytes, size, endSynchronizedUpdate.data()); // a literal: ends in NUL
    size = appendText(bytes, size, "\x1b[m\x1b[?7h");
    if (const char* reset = shapeReset.load()) size = appendText(bytes, size, reset);
    size = appendText(bytes, size, "\x1b[?25h");
    writeAllBestEffort(fd, {bytes, size});
    ::tcsetattr(fd, TCSANOW, &originalMode);
}

void setAction(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

void wake() {
    const int savedErrno = errno;
    screenDisturbed.store(true);
    if (wakePipe[1] >= 0) {
        const char byte = 'w';
        [[maybe_unused]] const ssize_t n = ::write(wakePipe[1], &byte, 1);
    }
    errno = savedErrno;
}

void onEndingSignal(int signal) {
    restoreFromHandler();
    restoreNeeded.store(false);
    setAction(signal, SIG_DFL);
    ::raise(signal); // delivered with the default action once this handler returns
}

void onStop(int) {
    const int savedErrno = errno;
    restoreFromHandler();
    // SIGTSTP is blocked inside its own handler; SIGSTOP stops at once, until SIGCONT.
    ::raise(SIGSTOP);
    errno = savedErrno;
}

void onContinue(int) {
    const int savedErrno = errno;
    const int fd = terminalFd.load();
    if (fd >= 0 && restoreNeeded.load()) {
        ::tcsetattr(fd, TCSANOW, &rawMode);
        static constexpr char enter[] = "\x1b[?7l\x1b[?25l";
        if (!plainText.load()) writeAllBestEffort(fd, {enter, sizeof enter - 1});
        wake();
    }
    errno = savedErrno;
}

void onResize(int) {
    wake();
}

void installOnce() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
    for (const int signal : endingSignals) {
        struct sigaction current {};
        ::sigaction(signal, nullptr, &current);
        if (current.sa_handler != SIG_IGN) setAction(signal, onEndingSignal);
    }
    struct sigaction current {};
    ::sigaction(SIGTSTP, nullptr, &current);
    if (current.sa_handler != SIG_IGN) setAction(SIGTSTP, onStop);
    setAction(SIGCONT, onContinue);
    setAction(SIGWINCH, onResize);
}

} // namespace

void watchSignals(int fd, const termios& original, const termios& raw) {
    terminalFd.store(-1);
    plainText.store(false);
    originalMode = original;
    rawMode = raw;
    terminalFd.store(fd);
    installOnce();
}

void forgetSignalTerminal(int fd) {
    int expected = fd;
    terminalFd.compare_exchange_strong(expected, -1);
}

void setSignalRestore(bool rawModeOn) {
    restoreNeeded.store(rawModeOn);
}

void setSignalPlainText() {
    plainText.store(true);
}

void setSignalCursor(int row, int column, const char* shapeResetControl) {
    consoleCursor.store(row * 256 + column);
    shapeReset.store(shapeResetControl);
}

int signalWakeFd() {
    return wakePipe[0];
}

void drainSignalWake() {
    char bytes[64];
    while (wakePipe[0] >= 0 && ::read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
}

bool takeScreenDisturbed() {
    return screenDisturbed.exchange(false);
}

} // namespace platform
