// The terminal as a user meets it: a real program in a pseudo-terminal, its screen replayed
// in libvterm, its mode read from the terminal before, during and after.

#include "tests/support/pty_session.h"

#include <gtest/gtest.h>

#include <csignal>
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
    PtySession session{PtyProgram{probePath, {}, {"COLORTERM"}, {}, 25, 80}};

    Probe() {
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
    EXPECT_TRUE(
        testing_support::sameMode(testing_support::terminalMode(session), session.startMode));
    EXPECT_TRUE(session.screen.cursorVisible);
    EXPECT_TRUE(session.output.ends_with("\x1b[m\x1b[?7h\x1b[?25h")) << session.output;
}

class EndingSignal : public testing::TestWithParam<int> {};

TEST_P(EndingSignal, PutsTheTerminalBackAndEndsBySignal) {
    Probe probe;
    PtySession& session = probe.session;
    testing_support::signalProgram(session, GetParam());
    EXPECT_EQ(testing_support::waitForExit(session), 128 + GetParam());
    EXPECT_TRUE(
        testing_support::sameMode(testing_support::terminalMode(session), session.startMode));
    EXPECT_TRUE(session.screen.cursorVisible);
    EXPECT_NE(session.output.find("\x1b[?7h"), std::string::npos);
    EXPECT_TRUE(testing_support::rowCodes(session.screen, 1).starts_with("READY"));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, testing::Values(SIGTERM, SIGHUP, SIGQUIT));

TEST(Terminal, StopAndContinueRestoreThenRedraw) {
    Probe probe;
    PtySession& session = probe.session;
    testing_support::signalProgram(session, SIGTSTP);
    EXPECT_TRUE(testing_support::pumpUntil(
        session, [](const VtermScreen& screen) { return screen.cursorVisible; }));
    // The restore comes just before the stop itself: a SIGCONT sent in between would find
    // nothing to continue, and the mode may not be back yet while the bytes already are.
    int status = 0;
    pid_t stopped = 0;
    for (int tries = 0; tries < 500 && stopped == 0; ++tries) {
        stopped = ::waitpid(session.child, &status, WUNTRACED | WNOHANG);
        if (stopped == 0) ::usleep(10'000);
    }
    ASSERT_EQ(stopped, session.child);
    ASSERT_TRUE(WIFSTOPPED(status));
    EXPECT_TRUE(
        testing_support::sameMode(testing_support::terminalMode(session), session.startMode));

    const std::size_t before = session.output.size();
    testing_support::signalProgram(session, SIGCONT);
    EXPECT_TRUE(testing_support::pumpUntil(session, [&](const VtermScreen&) {
        return session.output.find("\x1b[2J", before) != std::string::npos;
    }));
    EXPECT_EQ(testing_support::terminalMode(session).c_lflag & ICANON, 0u);
    testing_support::sendBytes(session, "x");
    EXPECT_TRUE(testing_support::pumpUntil(session, rowShows(2, "78 ")));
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
