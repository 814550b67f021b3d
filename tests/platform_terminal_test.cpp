// The terminal as a user meets it: a real program in a pseudo-terminal, its screen replayed
// in libvterm, its mode read from the terminal before, during and after.

#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_signals.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testing_support::PtyProgram;
using testing_support::PtySession;
using testing_support::VtermScreen;

const std::string probePath = std::string(TEST_PROGRAMS_DIR) + "/terminal_probe";

auto rowShows(int row, std::string text) {
    return [row, text](const VtermScreen& screen) {
        return testing_support::rowCodes(screen, row).starts_with(text);
    };
}

struct Probe {
    PtySession session;

    explicit Probe(std::string terminalType = "xterm-256color")
        : session(PtyProgram{probePath, {}, {"COLORTERM", "TERM=" + terminalType}, {}, 25, 80}) {
        EXPECT_TRUE(testing_support::pumpUntil(session, rowShows(1, "READY")))
            << testing_support::dump(session.screen);
    }
};

TEST(Terminal, RawModeWhileRunningAndTheFoundModeAfter) {
    Probe probe;
    PtySession& session = probe.session;
    const termios running = testing_support::terminalMode(session);
    EXPECT_EQ(running.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(running.c_iflag & (IXON | ICRNL), 0u);
    EXPECT_NE(running.c_oflag & OPOST, 0u);
    EXPECT_FALSE(session.screen.cursorVisible);
    EXPECT_EQ(testing_support::attributeOf(testing_support::cell(session.screen, 1, 1)), 0x1E);

    // Ctrl+C, Ctrl+Z and Enter arrive as bytes; a lone Esc arrives without a further key.
    testing_support::sendBytes(session, "\x03\x1a\r");
    EXPECT_TRUE(testing_support::pumpUntil(session, rowShows(2, "03 1a 0d ")));
    testing_support::sendBytes(session, "\x1b");
    EXPECT_TRUE(testing_support::pumpUntil(session, rowShows(2, "03 1a 0d 1b ")))
        << testing_support::dump(session.screen);

    testing_support::sendBytes(session, "q");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
    EXPECT_TRUE(testing_support::modeAsFound(session));
    EXPECT_TRUE(session.screen.cursorVisible);
    EXPECT_TRUE(session.output.ends_with("\x1b[m\x1b[?7h\x1b[?25h")) << session.output;
}

class EndingSignal : public testing::TestWithParam<int> {};

TEST_P(EndingSignal, PutsTheTerminalBackAndEndsBySignal) {
    Probe probe;
    PtySession& session = probe.session;
    testing_support::signalProgram(session, GetParam());
    EXPECT_EQ(testing_support::waitForExit(session), 128 + GetParam());
    EXPECT_TRUE(testing_support::modeAsFound(session));
    EXPECT_TRUE(session.screen.cursorVisible);
    EXPECT_NE(session.output.find("\x1b[?7h"), std::string::npos);
    EXPECT_TRUE(testing_support::rowCodes(session.screen, 1).starts_with("READY"));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, testing::Values(SIGTERM, SIGHUP, SIGQUIT));

// Every setting of the terminal as `stty -g` prints it, the form in which a shell saves one.
std::string sttySettings(int terminal) {
    int out[2];
    if (::pipe(out) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(terminal, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::execlp("stty", "stty", "-g", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[512];
    pollfd wait{out[0], POLLIN, 0};
    for (ssize_t n; ::poll(&wait, 1, 5000) > 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    ::kill(child, SIGKILL); // in case it hung; it has usually ended already
    ::waitpid(child, nullptr, 0);
    return text;
}

// A crash, or a signal that stands for one, gives the terminal back exactly as found: the
// shell saves the settings just before the program starts, and they read the same after.
class FatalSignal : public testing::TestWithParam<int> {};

TEST_P(FatalSignal, LeavesEverySettingOfTheTerminalAsFound) {
    testing_support::ScratchDirectory folder;
    const std::string before = (folder.path / "before").string();
    PtySession session{
        PtyProgram{"/bin/sh",
                   {"-c", "ulimit -c 0; stty -g > '" + before + "'; exec '" + probePath + "'"},
                   {"COLORTERM"},
                   {},
                   25,
                   80}};
    ASSERT_TRUE(testing_support::pumpUntil(session, rowShows(1, "READY")))
        << testing_support::dump(session.screen);
    testing_support::signalProgram(session, GetParam());
    EXPECT_EQ(testing_support::waitForExit(session), 128 + GetParam());
    std::ifstream saved(before);
    std::stringstream settings;
    settings << saved.rdbuf();
    EXPECT_FALSE(settings.str().empty());
    EXPECT_EQ(sttySettings(session.slave), settings.str());
    EXPECT_TRUE(session.screen.cursorVisible);
    EXPECT_TRUE(testing_support::rowCodes(session.screen, 1).starts_with("READY"));
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignal,
                         testing::Values(SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL));

TEST(Terminal, StopAndContinueRestoreThenRedraw) {
    Probe probe;
    PtySession& session = probe.session;
    testing_support::signalProgram(session, SIGTSTP);
    EXPECT_TRUE(testing_support::pumpUntil(
        session, [](const VtermScreen& screen) { return screen.cursorVisible; }));
    // The restore comes just before the stop itself: a SIGCONT sent in between would find
    // nothing to continue, and the mode may not be back yet while the bytes already are.
    ASSERT_TRUE(testing_support::waitForStop(session));
    EXPECT_TRUE(testing_support::modeAsFound(session));

    const std::size_t before = session.output.size();
    testing_support::signalProgram(session, SIGCONT);
    EXPECT_TRUE(testing_support::pumpUntil(session, [&](const VtermScreen&) {
        return session.output.find("\x1b[2J", before) != std::string::npos;
    }));
    EXPECT_EQ(testing_support::terminalMode(session).c_lflag & ICANON, 0u);
    testing_support::sendBytes(session, "x");
    EXPECT_TRUE(testing_support::pumpUntil(session, rowShows(2, "78 ")));
}

// While raw mode is given back, the plan in force is the one a stop restores by but a
// continue does not resume by: a stop and continue just after the mode came back would
// otherwise make the terminal raw again behind the program's back.
TEST(Terminal, AContinueWhileTheTerminalIsGivenBackLeavesTheFoundMode) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios found{};
    ASSERT_EQ(::tcgetattr(slave, &found), 0);
    platform::TerminalState state;
    state.fd = slave;
    state.original = found;
    state.raw = found;
    ::cfmakeraw(&state.raw);
    state.rawMode = true;
    state.releasing = true;
    platform::watchSignals();
    platform::publishRestorePlan(platform::makeRestorePlan(state));
    ::raise(SIGCONT);
    termios after{};
    ::tcgetattr(slave, &after);
    platform::publishRestorePlan(platform::RestorePlan{});
    EXPECT_TRUE(testing_support::sameMode(after, found));
    ::close(slave);
    ::close(master);
}

// Stops and continues that come while the terminal is handed back and forth, as a user's
// Ctrl+Z and fg around a player may: given back, the terminal is never raw.
TEST(Terminal, StopsAndContinuesWhileTheTerminalIsHandedOverNeverLeaveItRaw) {
    Probe probe;
    PtySession& session = probe.session;
    testing_support::sendBytes(session, "l");
    for (int stops = 0; stops < 8000 && !rowShows(4, "RAW")(session.screen); ++stops) {
        testing_support::signalProgram(session, SIGTSTP);
        ASSERT_TRUE(testing_support::waitForStop(session));
        testing_support::signalProgram(session, SIGCONT);
        testing_support::pumpFor(session, std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(testing_support::pumpUntil(session, rowShows(4, "RAW")));
    EXPECT_TRUE(rowShows(4, "RAW 0 ")(session.screen)) << testing_support::dump(session.screen);
}

// Stops and continues just as plain text begins: a continue never switches autowrap off (nor
// hides the cursor) between the start of plain text and the restore at its end.
TEST(Terminal, StopsAndContinuesAsPlainTextBeginsNeverTakeItsAutowrap) {
    Probe probe;
    PtySession& session = probe.session;
    testing_support::sendBytes(session, "p");
    for (int stops = 0; stops < 8000 && !rowShows(5, "PLAIN")(session.screen); ++stops) {
        testing_support::signalProgram(session, SIGTSTP);
        ASSERT_TRUE(testing_support::waitForStop(session));
        testing_support::signalProgram(session, SIGCONT);
        testing_support::pumpFor(session, std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(testing_support::pumpUntil(session, rowShows(5, "PLAIN")));
    // Plain text starts with these bytes, and the probe's text follows; a restore sends them
    // too, after its end of a synchronized update.
    const std::string start = "\x1b[m\x1b[?7h";
    const std::string restore = "\x1b[?2026l";
    const std::string& out = session.output;
    int starts = 0;
    int autowrapTaken = 0;
    for (std::size_t at = out.find(start); at != std::string::npos; at = out.find(start, at + 1)) {
        if (at >= restore.size() && out.compare(at - restore.size(), restore.size(), restore) == 0)
            continue;
        ++starts;
        const std::size_t text = out.find("<plain>", at);
        if (out.substr(at, text - at).find("\x1b[?7l") != std::string::npos) ++autowrapTaken;
    }
    EXPECT_EQ(starts, 5000);
    EXPECT_EQ(autowrapTaken, 0);
}

TEST(Terminal, TheTerminalTypeSaysWhetherErasesTakeTheBackgroundSet) {
    const std::pair<std::string_view, bool> cases[] = {
        {"xterm", true},          {"xterm-256color", true},
        {"xterm-kitty", true},    {"rxvt-unicode", true},
        {"linux", true},          {"alacritty", true},
        {"foot", true},           {"kitty", true},
        {"screen", false},        {"screen-256color", false},
        {"tmux-256color", false}, {"vt100", false},
        {"dumb", false},          {"", false},
        {"XTERM", false}};
    for (const auto& [type, erases] : cases)
        EXPECT_EQ(platform::erasesWithBackground(type), erases) << type;
}

TEST(Terminal, TruecolourWhereAnnouncedAndTaken) {
    struct Case {
        std::string_view colourTerm, type;
        bool tmux, truecolour;
    };
    const Case cases[] = {{"truecolor", "xterm-256color", false, true},
                          {"24bit", "xterm", false, true},
                          {"", "xterm-256color", false, false},
                          {"yes", "xterm-256color", false, false},
                          {"truecolor", "linux", false, false},
                          {"truecolor", "screen", false, false},
                          {"truecolor", "screen-256color", false, false},
                          {"truecolor", "screen-256color", true, true},
                          {"truecolor", "tmux-256color", true, true}};
    for (const Case& c : cases)
        EXPECT_EQ(platform::drawsTruecolour(c.colourTerm, c.type, c.tmux), c.truecolour)
            << c.colourTerm << " " << c.type << (c.tmux ? " in tmux" : "");
}

// The probe's screen is blank but for READY: where erases take the background set, the
// first frame sends none of its blanks; elsewhere it must send every one.
TEST(Terminal, TheFirstFrameSendsBlanksOnlyWhereAnEraseCannotShowThem) {
    for (const auto& [type, bce] : {std::pair{"xterm-256color", true}, {"screen", false}}) {
        Probe probe(type);
        const PtySession& session = probe.session;
        const auto blanks = std::count(session.output.begin(), session.output.end(), ' ');
        if (bce) {
            EXPECT_EQ(blanks, 0) << type;
        } else {
            EXPECT_GE(blanks, 80 * 25 - 5) << type;
        }
        EXPECT_EQ(testing_support::attributeOf(testing_support::cell(session.screen, 1, 1)), 0x1E);
        EXPECT_TRUE(
            testing_support::showsAs(testing_support::cell(session.screen, 25, 80), ' ', 0x07))
            << type;
    }
}

TEST(Terminal, ResizeRedrawsEverything) {
    Probe probe;
    PtySession& session = probe.session;
    const std::size_t before = session.output.size();
    testing_support::resizeTerminal(session, 30, 100);
    EXPECT_TRUE(testing_support::pumpUntil(session, [&](const VtermScreen&) {
        return session.output.find("\x1b[2J", before) != std::string::npos;
    }));
    EXPECT_TRUE(testing_support::pumpUntil(session, rowShows(1, "READY")));
}

// The child leaves the cursor after "child" at row 10, column 5; the terminal's answer says so.
TEST(Terminal, AChildHasTheTerminalAndTheCursorIsReadBack) {
    Probe probe;
    PtySession& session = probe.session;
    testing_support::sendBytes(session, "c");
    EXPECT_TRUE(testing_support::pumpUntil(session, rowShows(3, "AT 10,10")))
        << testing_support::dump(session.screen);
    EXPECT_EQ(testing_support::terminalMode(session).c_lflag & ICANON, 0u);
    EXPECT_FALSE(testing_support::screenContains(session.screen, "child")); // redrawn over
    testing_support::sendBytes(session, "q");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
}

} // namespace
