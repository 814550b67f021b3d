// A terminal that takes nothing while vorn plays, as a frozen ssh session, a terminal paused
// with Ctrl+S or a multiplexer scrolled back does (the test stops the pseudo-terminal's
// output, so that every write to it finds it full): the sound goes to a FIFO read at a
// card's pace, and every second of it must arrive in time; once the terminal takes data
// again, the screen is whole within a second, cell for cell as a fresh drawing shows it.

#include "player/engine/song.h"
#include "tests/support/alsa_home.h"
#include "tests/support/demo_tunes.h"
#include "tests/support/device_fifo.h"
#include "tests/support/now_playing.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/song_pcm.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>

#include <termios.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::DeviceFifo;
using testing_support::screenContains;

constexpr auto unreadTime = 15s;
constexpr auto disturbanceTime = 5s;

enum class Meanwhile { nothing, keyFlood, resizeStorm };

// Every cell of two screens alike as a user sees them; the first cell that differs otherwise.
std::string firstDifference(const testing_support::VtermScreen& a,
                            const testing_support::VtermScreen& b) {
    for (int row = 1; row <= a.rows; ++row)
        for (int column = 1; column <= a.columns; ++column) {
            const testing_support::ShownCell x = testing_support::cell(a, row, column);
            const testing_support::ShownCell y = testing_support::cell(b, row, column);
            if (x.character != y.character ||
                testing_support::visibleAttributeOf(x) != testing_support::visibleAttributeOf(y))
                return "row " + std::to_string(row) + " column " + std::to_string(column);
        }
    return {};
}

// What the terminal shows now, against a drawing of the whole screen from nothing: the
// terminal's size changed and back makes vorn draw it whole, and those bytes alone go into
// an emulator of their own.
void expectScreenWhole(testing_support::PtySession& session) {
    testing_support::resizeTerminal(session, 24, 80);
    testing_support::pumpFor(session, 300ms);
    const std::size_t from = session.output.size();
    testing_support::resizeTerminal(session, 25, 80);
    testing_support::pumpFor(session, 300ms);
    testing_support::VtermScreen fresh(25, 80);
    testing_support::feed(fresh, std::string_view(session.output).substr(from));
    EXPECT_EQ(firstDifference(session.screen, fresh), "")
        << testing_support::dump(session.screen) << "\nas drawn afresh:\n"
        << testing_support::dump(fresh);
}

struct UnreadTerminal : ::testing::Test {
    testing_support::ScratchDirectory scratch;
    fs::path fifo = scratch.path / "device.fifo";

    void SetUp() override { testing_support::routeSoundToFile(scratch.path, fifo); }

    testing_support::PtyProgram vorn(const std::vector<std::string>& arguments) const {
        testing_support::PtyProgram program{VORN_PATH, arguments, {}, {}, 25, 80};
        program.environment = {"HOME=" + scratch.path.string(), "VORN_PLAYER"};
        return program;
    }

    // The pseudo-terminal takes no more output (a write finds it full), or takes it again.
    static void stopOutput(testing_support::PtySession& session, bool stopped) {
        ASSERT_EQ(::tcflow(session.slave, stopped ? TCOOFF : TCOON), 0);
    }

    void playsOnWhileUnread(Meanwhile meanwhile) {
        const fs::path module = scratch.path / "LONG.MOD";
        tools::DemoTune tune = testing_support::longTune(tools::demoTunes().front());
        tune.melody += tune.melody;
        tune.bassLine += tune.bassLine;
        const std::string bytes = tools::moduleBytes(tune);
        testing_support::writeBytes(module, bytes);
        ASSERT_GT(player::loadSong(bytes).song.info.seconds, 25);
        DeviceFifo device(fifo, testing_support::cardRate);
        testing_support::PtySession session(vorn({module.string()}));
        ASSERT_TRUE(testing_support::pumpUntil(session, [&](const auto& s) {
            return screenContains(s, "Playing") && device.bytesRead > testing_support::cardRate;
        })) << testing_support::dump(session.screen);
        testing_support::sendBytes(session, "V");
        ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
            return screenContains(s, "Pattern 0");
        })) << testing_support::dump(session.screen);

        stopOutput(session, true);
        const std::size_t firstSecond = device.secondsSoFar().size();
        const auto start = std::chrono::steady_clock::now();
        for (int step = 0; std::chrono::steady_clock::now() < start + unreadTime; ++step) {
            const bool disturbing = std::chrono::steady_clock::now() < start + disturbanceTime;
            if (disturbing && meanwhile == Meanwhile::keyFlood) {
                // Keys of the screen, not of the song: 1,000 a second.
                testing_support::sendBytes(session, std::string(1, "V][\t"[step % 4]));
                std::this_thread::sleep_for(1ms);
            } else if (disturbing && meanwhile == Meanwhile::resizeStorm) {
                testing_support::resizeTerminal(session, step % 2 ? 25 : 30, step % 2 ? 80 : 100);
                std::this_thread::sleep_for(10ms);
            } else {
                std::this_thread::sleep_for(20ms);
            }
        }
        // The reader counts a second from its first read: one that began just before the 15 s
        // ended gets the moment it needs, the terminal still unread.
        const auto grace = std::chrono::steady_clock::now() + 2s;
        while (device.secondsSoFar().size() < firstSecond + 15 &&
               std::chrono::steady_clock::now() < grace)
            std::this_thread::sleep_for(10ms);
        testing_support::resizeTerminal(session, 25, 80);
        // Still unread: the pause stands the screen still for the comparison.
        testing_support::sendBytes(session, " ");
        const std::vector<std::size_t> seconds = device.secondsSoFar();
        stopOutput(session, false);

        ASSERT_GE(seconds.size(), firstSecond + 15);
        for (std::size_t second = firstSecond; second < firstSecond + 14; ++second)
            EXPECT_GE(seconds[second], testing_support::cardRate * 95 / 100)
                << "second " << second - firstSecond + 1 << " of the unread terminal";

        testing_support::pumpFor(session, 1s);
        EXPECT_TRUE(screenContains(session.screen, "Paused"))
            << testing_support::dump(session.screen);
        expectScreenWhole(session);
        testing_support::sendBytes(session, "\x1b");
        EXPECT_EQ(testing_support::waitForExit(session), 0);
        EXPECT_TRUE(testing_support::modeAsFound(session));
    }
};

TEST_F(UnreadTerminal, TheSoundGoesOnAtTheDevicesRateAndTheScreenIsWholeOnceRead) {
    playsOnWhileUnread(Meanwhile::nothing);
}

TEST_F(UnreadTerminal, AFloodOfKeysMeanwhileHoldsNeitherTheSoundNorTheScreen) {
    playsOnWhileUnread(Meanwhile::keyFlood);
}

TEST_F(UnreadTerminal, AStormOfResizesMeanwhileHoldsNeitherTheSoundNorTheScreen) {
    playsOnWhileUnread(Meanwhile::resizeStorm);
}

// The list plays on from song to song while the terminal takes nothing: the next song is
// loaded while the device still has sound, so the device gets the three renders end to end.
TEST_F(UnreadTerminal, ThreeSongsPlayOnEndToEndWhileTheTerminalTakesNothing) {
    const fs::path mods = scratch.path / "mods";
    fs::create_directories(mods);
    std::string renders;
    for (int i = 0; i < 3; ++i) {
        const std::string bytes =
            tools::moduleBytes(tools::demoTunes()[static_cast<std::size_t>(i)]);
        testing_support::writeBytes(mods / ("SONG" + std::to_string(i) + ".MOD"), bytes);
        player::SongLoad load = player::loadSong(bytes);
        renders += testing_support::pcmToTheEnd(load.song);
    }
    fs::create_directories(scratch.path / ".local" / "state" / "vorn");
    testing_support::writeBytes(scratch.path / ".local" / "state" / "vorn" / "state",
                                "song_end=play_on\n");
    DeviceFifo device(fifo, testing_support::cardRate);
    testing_support::PtySession session(vorn({"--all", (mods / "SONG0.MOD").string()}));
    ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
        return screenContains(s, "Playing");
    })) << testing_support::dump(session.screen);
    stopOutput(session, true);
    const std::string played = device.allRead(60s);
    const std::vector<std::size_t> seconds = device.secondsSoFar();
    stopOutput(session, false);
    EXPECT_EQ(testing_support::waitForExit(session), 0);
    // Every whole second the device was taking the songs brought its rate, the changes of
    // song too; the last, in which the list ended, is not a whole one.
    ASSERT_GE(seconds.size(), 3u);
    for (std::size_t second = 0; second + 1 < seconds.size(); ++second)
        EXPECT_GE(seconds[second], testing_support::cardRate * 95 / 100) << "second " << second;
    ASSERT_GE(played.size(), renders.size());
    EXPECT_TRUE(played.compare(0, renders.size(), renders) == 0)
        << "the device's bytes differ from the three renders";
    EXPECT_EQ(played.find_first_not_of('\0', renders.size()), std::string::npos)
        << "after the last song only silence";
}

} // namespace
