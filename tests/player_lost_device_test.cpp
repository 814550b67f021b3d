// A sound device that goes away in the middle of a song, as an unplugged card or a stopped
// sound server does: the tests' ALSA configuration sends "default" into a FIFO (the "file"
// plugin over "null"), the test reads it at about a device's pace and then closes its end, so
// that ALSA's next write fails. vorn must say so, play on silently and still obey its keys.

#include "tests/support/alsa_home.h"
#include "tests/support/demo_tunes.h"
#include "tests/support/device_fifo.h"
#include "tests/support/now_playing.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::elapsedSeconds;
using testing_support::screenContains;

using testing_support::DeviceFifo;

// vorn on a long module in scratch, with ALSA's "default" device writing into the FIFO
// scratch/device.fifo (made by the caller).
testing_support::PtyProgram vornOnFifoDevice(const testing_support::ScratchDirectory& scratch) {
    const fs::path module = scratch.path / "LONG.MOD";
    testing_support::writeBytes(
        module, tools::moduleBytes(testing_support::longTune(tools::demoTunes().front())));
    testing_support::routeSoundToFile(scratch.path, scratch.path / "device.fifo");
    testing_support::PtyProgram program{VORN_PATH, {module.string()}, {}, {}, 25, 80};
    program.environment = {"HOME=" + scratch.path.string(), "VORN_PLAYER"};
    return program;
}

TEST(LostSoundDevice, ADeviceGoneMidSongIsSaidOnTheScreenAndTheSongPlaysOnSilently) {
    testing_support::ScratchDirectory scratch;
    const testing_support::PtyProgram program = vornOnFifoDevice(scratch);
    DeviceFifo device(scratch.path / "device.fifo");

    testing_support::PtySession session(program);
    ASSERT_TRUE(testing_support::pumpUntil(session, [&](const auto& s) {
        return screenContains(s, "Playing") && elapsedSeconds(s) >= 1 &&
               device.bytesRead > 48000 * 8;
    })) << testing_support::dump(session.screen);
    EXPECT_FALSE(screenContains(session.screen, "No sound") ||
                 screenContains(session.screen, "Sound stopped"))
        << testing_support::dump(session.screen);

    device.unplug();
    ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
        return screenContains(s,
                              "Sound stopped (device lost: Input/output error); the song plays on "
                              "silently.") &&
               screenContains(s, "Check the sound device or server");
    })) << testing_support::dump(session.screen);
    EXPECT_FALSE(screenContains(session.screen, "ALSA"))
        << "the library's own report reached the screen";

    const int lostAt = elapsedSeconds(session.screen);
    EXPECT_TRUE(testing_support::pumpUntil(session, [&](const auto& s) {
        return screenContains(s, "Playing") && elapsedSeconds(s) >= lostAt + 2;
    })) << testing_support::dump(session.screen);
    testing_support::sendBytes(session, " ");
    EXPECT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
        return screenContains(s, "Paused");
    })) << testing_support::dump(session.screen);
    testing_support::sendBytes(session, "\x1b");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
    EXPECT_TRUE(testing_support::modeAsFound(session));
    EXPECT_TRUE(session.screen.cursorVisible);
}

} // namespace

// A device that takes no data at all: the FIFO has no reader, so that the plugin's open
// waits for one, or a reader that never reads, so that the writes wait once the pipe is full.
// Neither holds the screen or the keys: the song plays on silently after about 2 s with the
// line that says why, and Esc ends vorn at once.
TEST(StalledSoundDevice, NeitherAnOpenNorAWriteThatNeverEndsHoldsTheScreenOrTheKeys) {
    const struct {
        bool reader;
        const char* line;
    } cases[] = {
        {false, "No sound (open: Connection timed out); the song plays on silently."},
        {true, "Sound stopped (device lost: Connection timed out); the song plays on silently."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        testing_support::ScratchDirectory scratch;
        const testing_support::PtyProgram program = vornOnFifoDevice(scratch);
        const fs::path fifo = scratch.path / "device.fifo";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const int reader = c.reader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        if (c.reader) {
            ASSERT_GE(reader, 0);
        }

        testing_support::PtySession session(program);
        // The screen is there before the device has answered.
        EXPECT_TRUE(testing_support::pumpUntil(
            session, [](const auto& s) { return screenContains(s, "Playing"); }, 1500ms))
            << testing_support::dump(session.screen);
        ASSERT_TRUE(testing_support::pumpUntil(session, [&](const auto& s) {
            return screenContains(s, c.line) && elapsedSeconds(s) >= 1;
        })) << testing_support::dump(session.screen);
        // The clock goes on without the device.
        const int shownAt = elapsedSeconds(session.screen);
        EXPECT_TRUE(testing_support::pumpUntil(session, [&](const auto& s) {
            return elapsedSeconds(s) >= shownAt + 1;
        })) << testing_support::dump(session.screen);

        const auto escAt = std::chrono::steady_clock::now();
        testing_support::sendBytes(session, "\x1b");
        EXPECT_EQ(testing_support::waitForExit(session), 0);
        // Waiting for the stalled device would take its 2 s limit; the bound leaves room for a
        // slow build on a loaded machine (under ThreadSanitizer it has taken 130 ms).
        EXPECT_LT(std::chrono::steady_clock::now() - escAt, 500ms);
        EXPECT_TRUE(testing_support::modeAsFound(session));
        EXPECT_TRUE(session.screen.cursorVisible);
        if (reader >= 0) ::close(reader);
    }
}
