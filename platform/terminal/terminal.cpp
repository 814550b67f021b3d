// The controlling terminal: raw mode, drawing, key bytes, and giving the terminal back.
//
// Escape sequences sent here (the renderer's own are listed in screen_renderer.cpp):
//
//   on taking and on giving back the terminal: the resume and restore bytes of the restore
//                        plan (listed in restore_plan.cpp)
//   ESC [ 6 n            DSR: where a child left the cursor; answered by ESC [ row ; col R
//   after a child        what it may have left on, switched off (xterm's modes that change
//                        what is drawn or what keys and the mouse send; a mode that is a
//                        user's preference, such as the meta key's, stays as it is):
//                          ESC [ ? 1047 l       the main screen
//                          ESC ( B, SI          ASCII characters
//                          ESC [ ? 6 l, ESC [ ? 69 l, ESC [ r
//                                               no origin mode, no left and right margins,
//                                               the whole screen scrolls
//                          ESC [ ? 5 l          no reverse video
//                          ESC [ 4 l, ESC [ 20 l, ESC [ 2 l
//                                               no insert mode, no automatic new line (Enter
//                                               would send CR LF), the keyboard not locked
//                          ESC [ ? 1 l          cursor keys in normal mode (ESC [ A, not ESC O A)
//                          ESC >                the numeric keypad
//                          ESC [ ? 9 / 1000 / 1001 / 1002 / 1003 l   no mouse reports
//                          ESC [ ? 1005 / 1006 / 1015 / 1016 l       no mouse report encodings
//                          ESC [ ? 1004 l       no focus reports
//                          ESC [ ? 2004 l       no paste brackets
//                          ESC [ ? 1050 / 1051 / 1052 / 1053 / 1060 / 1061 l
//                                               function keys in the terminal's own form
//                          ESC [ > 4 ; 0 m      no modified keys
//                          ESC [ = 0 ; 1 u      no keyboard protocol flags
//   ESC [ m ESC [ ? 7 h  before plain text below the screen (a failure report)
//   BEL                  a note where the terminal has no speaker of its own

#include "platform/terminal/terminal.h"

#include "platform/terminal/lifeline.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/terminal/write_all.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/kd.h>
#include <poll.h>
#include <string_view>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {
namespace {

// What a child may leave switched on that changes how the screen is drawn or what keys
// send (listed above). Terminals ignore the controls they do not know.
constexpr std::string_view childModesOff =
    "\x1b[?1047l\x1b(B\x0f\x1b[?6l\x1b[?69l\x1b[r\x1b[?5l\x1b[4l\x1b[20l\x1b[2l"
    "\x1b[?1l\x1b>"
    "\x1b[?9l\x1b[?1000l\x1b[?1001l\x1b[?1002l\x1b[?1003l"
    "\x1b[?1005l\x1b[?1006l\x1b[?1015l\x1b[?1016l\x1b[?1004l\x1b[?2004l"
    "\x1b[?1050l\x1b[?1051l\x1b[?1052l\x1b[?1053l\x1b[?1060l\x1b[?1061l"
    "\x1b[>4;0m\x1b[=0;1u";
constexpr std::int64_t cursorReportWaitMs = 100;

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

termios rawModeOf(const termios& original) {
    termios raw = original;
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    // OPOST stays: reports written to standard output with "\n" still start new lines.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

void readSize(Terminal& terminal) {
    winsize size{};
    const bool known =
        ::ioctl(terminal.fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0;
    terminal.traits.rows = known ? size.ws_row : screenRows;
    terminal.traits.columns = known ? size.ws_col : screenColumns;
}

// Prepares and publishes what an end or a stop must do, after every change of mode, cursor
// or plain text.
void preparePlan(Terminal& terminal, bool releasing = false) {
    TerminalState state;
    state.releasing = releasing;
    state.fd = terminal.fd;
    state.original = terminal.original;
    state.raw = rawModeOf(terminal.original);
    state.rawMode = terminal.rawMode;
    state.plainText = terminal.plainText;
    if (terminal.cursorRow > 0) {
        // Where the terminal shows the console cursor; below the notice of a terminal too
        // small, so that what follows the program does not write over it.
        const ScreenLayout& layout = terminal.shown.layout;
        const int row = std::clamp(terminal.cursorRow, 1, screenRows);
        state.cursorRow = layout.tooSmall ? 2 : terminalRowOf(layout, row);
        state.cursorColumn =
            layout.tooSmall ? 1 : std::clamp(terminal.cursorColumn, 1, screenColumns);
    }
    if (terminal.shown.cursorShape != CursorShape::original)
        state.shapeReset = cursorShapeControl(CursorShape::original, terminal.traits.linuxConsole);
    terminal.plan = makeRestorePlan(state);
    publishRestorePlan(terminal.plan);
}

// Sends what the terminal takes of the rest of the last frame, without waiting.
void sendUnsent(Terminal& terminal) {
    if (terminal.unsent.empty()) return;
    terminal.unsent.erase(0, writeWithoutWaiting(terminal.fd, terminal.unsent));
}

// Bytes other than a frame's (modes, the restore plan, a bell) go out after the rest of the
// last frame, which they would otherwise cut in two; both may wait, within writeAllLimitMs.
void sendInOrder(Terminal& terminal, std::string_view bytes) {
    if (!terminal.unsent.empty()) writeAllBestEffort(terminal.fd, terminal.unsent);
    terminal.unsent.clear();
    writeAllBestEffort(terminal.fd, bytes);
}

void enterRawMode(Terminal& terminal) {
    terminal.rawMode = true;
    preparePlan(terminal);
    ::tcsetattr(terminal.fd, TCSADRAIN, &terminal.plan.raw);
    sendInOrder(terminal, terminal.plan.resume.view());
    terminal.shown.cursorVisible = false;
    terminal.shown.known = false;
}

// The one way back to the mode the terminal was found in.
void leaveRawMode(Terminal& terminal) {
    if (terminal.fd < 0 || !terminal.rawMode) return;
    // Published first: a stop and a continue between the mode change and the plan's
    // publication would otherwise set raw mode again after it was given back.
    preparePlan(terminal, true);
    sendInOrder(terminal, terminal.plan.restore.view());
    ::tcsetattr(terminal.fd, TCSADRAIN, &terminal.plan.original);
    terminal.rawMode = false;
    terminal.shown.pen = -1;
    terminal.shown.cursorVisible = true;
    terminal.shown.cursorShape = CursorShape::original;
    preparePlan(terminal);
}

// A frame the terminal does not take at once is not waited for: its rest is kept to go out
// first when the terminal takes data again, the frames meanwhile are not sent at all, and
// the one after the rest is drawn whole, from a state the renderer knows.
void present(Terminal& terminal, const ScreenView& view) {
    sendUnsent(terminal);
    if (!terminal.unsent.empty()) return;
    if (terminal.stale) terminal.shown.known = false;
    std::string out;
    renderDifferences(terminal.shown, terminal.traits, view, out);
    terminal.lastCells.assign(view.cells.begin(), view.cells.end());
    terminal.cursorRow = view.cursorRow;
    terminal.cursorColumn = view.cursorColumn;
    terminal.cursorVisible = view.cursorVisible;
    terminal.cursorShape = view.cursorShape;
    // A signal's end restores to the plan of the frame going out, even when it comes the
    // moment the frame is written: the cursor goes where that frame's layout puts it.
    preparePlan(terminal);
    const std::size_t sent = writeWithoutWaiting(terminal.fd, out);
    terminal.stale = sent < out.size();
    if (terminal.stale) terminal.unsent = out.substr(sent);
}

// After a resize or a resume the terminal shows something else: size again, and draw
// everything from what was shown last, since the console may not update soon.
bool noteDisturbance(Terminal& terminal) {
    if (terminal.fd < 0 || !takeScreenDisturbed()) return false;
    readSize(terminal);
    terminal.shown.known = false;
    return true;
}

// The read that finds no byte where a wait said there was one: the terminal hung up (read
// gives 0 or EIO), or, without a terminal, the input ended.
void noteInputEnd(Terminal& terminal) {
    if (terminal.rawMode && terminal.inputFd == terminal.fd) endAsHungUp(true);
    terminal.inputEnded = true;
}

// Reads the key bytes a wait found waiting into the decoder: one read, unless it filled the
// buffer and more may wait.
void readReadyBytes(Terminal& terminal) {
    char bytes[4096];
    for (;;) {
        const ssize_t n = ::read(terminal.inputFd, bytes, sizeof bytes);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        if (n <= 0) {
            noteInputEnd(terminal);
            return;
        }
        pushBytes(terminal.decoder, std::string_view(bytes, static_cast<std::size_t>(n)), nowMs());
        pollfd input{terminal.inputFd, POLLIN, 0};
        if (static_cast<std::size_t>(n) < sizeof bytes || ::poll(&input, 1, 0) <= 0) return;
    }
}

// One wait of up to timeout milliseconds (0: a look, -1: no limit) for key bytes, for the
// signal side's wake-up when wake is set, and for the lifeline from the program that started
// this one; the bytes that came are read into the decoder. A cut lifeline ends the program.
void waitAndRead(Terminal& terminal, int timeout, bool wake, int otherFd = -1) {
    enum { input, wakeUp, lifeline, other, output, watched };
    pollfd waits[watched];
    waits[input] = {terminal.inputEnded ? -1 : terminal.inputFd, POLLIN, 0};
    waits[wakeUp] = {wake && terminal.fd >= 0 ? signalWakeFd() : -1, POLLIN, 0};
    waits[lifeline] = {inheritedLifeline(), POLLIN, 0};
    waits[other] = {otherFd, POLLIN, 0}; // the caller's own wake-up, which the caller reads
    // The rest of a frame, once the terminal takes data again.
    waits[output] = {wake && !terminal.unsent.empty() ? terminal.fd : -1, POLLOUT, 0};
    // poll passes over the entries of fd -1; with none left it only sleeps, for a due key.
    const bool anything = waits[input].fd >= 0 || waits[wakeUp].fd >= 0 ||
                          waits[lifeline].fd >= 0 || waits[other].fd >= 0;
    if (!anything && timeout <= 0) return; // nothing to look at, or to end the wait ever
    if (::poll(waits, watched, timeout) <= 0) return;
    if (waits[lifeline].revents != 0) endAsHungUp(false);
    if (waits[wakeUp].revents != 0) drainSignalWake();
    if (waits[output].revents != 0) sendUnsent(terminal);
    if (waits[input].revents == 0) return;
    if ((waits[input].revents & POLLNVAL) != 0)
        terminal.inputEnded = true;
    else
        readReadyBytes(terminal);
}

void readKeys(Terminal& terminal, std::deque<std::string>& keys) {
    waitAndRead(terminal, 0, false);
    takeReadKeys(terminal, keys);
}

// Accepts only a complete ESC [ row ; column R; every other byte in the wait is dropped,
// since it arrived before the terminal gave the program the keyboard back.
bool readCursorReport(int fd, int& row, int& column) {
    enum class Part { none, escape, rowDigits, columnDigits } part = Part::none;
    int numbers[2] = {0, 0};
    int digits = 0;
    const std::int64_t deadline = nowMs() + cursorReportWaitMs;
    for (std::int64_t left = cursorReportWaitMs; left > 0; left = deadline - nowMs()) {
        pollfd input{fd, POLLIN, 0};
        if (::poll(&input, 1, static_cast<int>(left)) <= 0) continue;
        char bytes[64];
        const ssize_t n = ::read(fd, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        for (ssize_t i = 0; i < n; ++i) {
            const char byte = bytes[i];
            const bool digit = byte >= '0' && byte <= '9';
            if (byte == '\x1b') {
                part = Part::escape;
            } else if (part == Part::escape && byte == '[') {
                part = Part::rowDigits;
                numbers[0] = numbers[1] = digits = 0;
            } else if ((part == Part::rowDigits || part == Part::columnDigits) && digit &&
                       digits < 4) {
                int& number = numbers[part == Part::rowDigits ? 0 : 1];
                number = number * 10 + (byte - '0');
                ++digits;
            } else if (part == Part::rowDigits && byte == ';' && digits > 0) {
                part = Part::columnDigits;
                digits = 0;
            } else if (part == Part::columnDigits && byte == 'R' && digits > 0) {
                row = numbers[0];
                column = numbers[1];
                return true;
            } else {
                part = Part::none;
            }
        }
    }
    return false;
}

} // namespace

bool erasesWithBackground(std::string_view terminalType) {
    constexpr std::string_view families[] = {"xterm",     "rxvt", "linux",
                                             "alacritty", "foot", "kitty"};
    for (const std::string_view family : families)
        if (terminalType.starts_with(family)) return true;
    return false;
}

bool drawsTruecolour(std::string_view colourTerm, std::string_view terminalType,
                     bool insideTmux) {
    if (colourTerm != "truecolor" && colourTerm != "24bit") return false;
    if (terminalType.starts_with("linux")) return false;
    return insideTmux || !terminalType.starts_with("screen");
}

Terminal::~Terminal() {
    restoreTerminal(*this);
    if (ownsFd && fd >= 0) {
        forgetSignalTerminal(fd);
        ::close(fd);
    }
}

void openTerminal(Terminal& terminal, bool plainText) {
    if (terminal.fd >= 0) return;
    // A report written to a pipe that was closed fails instead of ending the program before
    // it has put the terminal back.
    ::signal(SIGPIPE, SIG_IGN);
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios mode{};
    if (fd < 0 || ::tcgetattr(fd, &mode) != 0) {
        if (fd >= 0) ::close(fd);
        terminal.inputFd = STDIN_FILENO;
        return;
    }
    // Frames are written without waiting (presentScreen), and every other write waits
    // within a limit: a terminal that stops reading holds the program no longer.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    terminal.fd = fd;
    terminal.inputFd = fd;
    terminal.ownsFd = true;
    terminal.original = mode;
    terminal.shown = RenderedScreen{};
    readSize(terminal);
    const char* colourTerm = std::getenv("COLORTERM");
    const char* terminalType = std::getenv("TERM");
    const char* tmux = std::getenv("TMUX");
    const std::string_view type = terminalType != nullptr ? terminalType : "";
    terminal.traits.truecolour = drawsTruecolour(colourTerm != nullptr ? colourTerm : "", type,
                                                 tmux != nullptr && *tmux != '\0');
    terminal.traits.linuxConsole = type.starts_with("linux");
    if (terminal.traits.linuxConsole) terminal.traits.missingGlyphs = glyphsMissingOnConsole(fd);
    terminal.traits.erasesWithBackground = erasesWithBackground(type);
    terminal.plainText = plainText;
    watchSignals();
    enterRawMode(terminal);
}

void beginScreen(Terminal& terminal) {
    if (terminal.fd < 0 || !terminal.rawMode || !terminal.plainText) return;
    terminal.plainText = false;
    preparePlan(terminal);
    sendInOrder(terminal, terminal.plan.resume.view());
    terminal.shown.cursorVisible = false;
    terminal.shown.known = false;
}

void presentScreen(Terminal& terminal, const ScreenView& view) {
    if (terminal.fd < 0) return;
    noteDisturbance(terminal);
    present(terminal, view);
}

bool screenWantsDrawing(const Terminal& terminal) {
    return terminal.stale && terminal.unsent.empty();
}

void repaintIfDisturbed(Terminal& terminal) {
    if (!noteDisturbance(terminal) || !terminal.rawMode || terminal.plainText) return;
    Cells cells{}; // present updates lastCells from the view
    std::copy(terminal.lastCells.begin(), terminal.lastCells.end(), cells.begin());
    const ScreenView view{cells,
                          terminal.cursorRow,
                          terminal.cursorColumn,
                          terminal.cursorVisible,
                          terminal.cursorShape,
                          0};
    present(terminal, view);
}

// A look at the input this soon after the last one, or after a wait that has just read what
// came, would find nothing new: the keys of the bytes read are taken without asking.
constexpr auto inputCheckInterval = std::chrono::microseconds(50);

void collectKeys(Terminal& terminal, std::deque<std::string>& keys) {
    const auto now = std::chrono::steady_clock::now();
    // Bytes that a wait has read already are keys at once, however soon after the last look.
    if (now < terminal.nextInputCheck) return takeReadKeys(terminal, keys);
    terminal.nextInputCheck = now + inputCheckInterval;
    readKeys(terminal, keys);
}

void discardKeys(Terminal& terminal) {
    std::deque<std::string> typedAhead;
    readKeys(terminal, typedAhead);
}

void takeReadKeys(Terminal& terminal, std::deque<std::string>& keys) {
    if (terminal.inputFd < 0) terminal.inputEnded = true;
    const std::int64_t now = nowMs();
    for (std::string key = takeKey(terminal.decoder, now); !key.empty();
         key = takeKey(terminal.decoder, now))
        keys.push_back(std::move(key));
}

void waitForKeyBytesTimeoutOrFd(Terminal& terminal, int timeoutMs, int otherFd) {
    std::int64_t due = msUntilKeyDue(terminal.decoder, nowMs());
    if (timeoutMs >= 0) due = due < 0 ? timeoutMs : std::min<std::int64_t>(due, timeoutMs);
    const int timeout = due < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(due, 60'000));
    waitAndRead(terminal, timeout, true, otherFd);
    terminal.nextInputCheck = std::chrono::steady_clock::now() + inputCheckInterval;
}

void releaseTerminal(Terminal& terminal) {
    leaveRawMode(terminal);
    terminal.shown.known = false;
}

void resumeTerminal(Terminal& terminal) {
    if (terminal.fd < 0 || terminal.rawMode) return;
    enterRawMode(terminal);
}

void reclaimTerminal(Terminal& terminal, int& row, int& column) {
    if (terminal.fd < 0) return;
    ::tcflush(terminal.fd, TCIFLUSH); // keys typed for the child are not the program's
    enterRawMode(terminal);
    sendInOrder(terminal, "\x1b[6n");
    int reportedRow = 0;
    int reportedColumn = 0;
    if (readCursorReport(terminal.fd, reportedRow, reportedColumn)) {
        row = std::clamp(bufferRowOf(terminal.shown.layout, reportedRow), 1, screenRows);
        column = std::clamp(reportedColumn, 1, screenColumns);
    }
    // After the report: some of these move the cursor, and the full redraw places it again.
    sendInOrder(terminal, childModesOff);
    readSize(terminal);
}

void beginPlainText(Terminal& terminal) {
    if (terminal.fd < 0 || !terminal.rawMode || terminal.plainText) return;
    // Published before the bytes: a continue in between would switch autowrap off and hide
    // the cursor for the report.
    terminal.plainText = true;
    preparePlan(terminal);
    sendInOrder(terminal, plainTextStart);
    terminal.shown.pen = -1;
}

void restoreTerminal(Terminal& terminal) {
    leaveRawMode(terminal);
}

void soundTone(Terminal& terminal, int frequency, int milliseconds) {
    if (terminal.fd < 0) return;
    int keyboardType = 0;
    if (::ioctl(terminal.fd, KDGKBTYPE, &keyboardType) == 0) {
        unsigned long tone = 0;
        if (frequency > 0) {
            const auto period =
                static_cast<unsigned long>(std::clamp(1193180 / frequency, 1, 65535));
            const unsigned long length =
                static_cast<unsigned long>(std::clamp(milliseconds, 0, 65535));
            tone = (length << 16) | period;
        }
        // A console that refuses the request (no speaker, no right to it) gets the bell.
        if (::ioctl(terminal.fd, KDMKTONE, tone) == 0 || frequency == 0) return;
    }
    if (frequency > 0) sendInOrder(terminal, "\a");
}

} // namespace platform
