// The keys of the tempo, the pitch, the stereo separation and the filter as a user sees and
// hears them: the screen shows the controls not at their defaults, the state keeps the
// stereo separation and the filter (not the tempo and pitch), and the device plays what the
// key asked for.

#include "player/files/player_state.h"
#include "tests/support/alsa_home.h"
#include "tests/support/demo_tunes.h"
#include "tests/support/device_fifo.h"
#include "tests/support/files.h"
#include "tests/support/now_playing.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::screenContains;

// What an xterm sends for F3 to F9.
const std::string f3 = "\x1bOR", f4 = "\x1bOS", f5 = "\x1b[15~", f6 = "\x1b[17~",
                  f7 = "\x1b[18~", f8 = "\x1b[19~", f9 = "\x1b[20~";

struct SoundKeys : ::testing::Test {
    testing_support::ScratchDirectory scratch;

    void SetUp() override {
        fs::create_directories(scratch.path / "mods");
        testing_support::writeBytes(
            scratch.path / "mods" / "LONG.MOD",
            tools::moduleBytes(testing_support::longTune(testing_support::tuneNamed("DRIFT.MOD"))));
    }

    testing_support::PtyProgram vorn() const {
        testing_support::PtyProgram program{VORN_PATH, {"mods/LONG.MOD"}, {}, scratch.path.string(), 25, 80};
        program.environment = {"HOME=" + scratch.path.string(), "VORN_PLAYER"};
        return program;
    }

    player::PlayerState kept() const {
        return player::readPlayerState(scratch.path / ".local" / "state" / "vorn" / "state");
    }
};

TEST_F(SoundKeys, TheScreenShowsWhatIsNotAtItsDefaultAndTheStateKeepsStereoAndFilter) {
    testing_support::routeSoundToMissingCard(scratch.path);
    {
        testing_support::PtySession session(vorn());
        ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
            return screenContains(s, "Playing");
        })) << testing_support::dump(session.screen);
        EXPECT_TRUE(screenContains(session.screen, "F3-F9 Sound"));
        EXPECT_EQ(testing_support::rowText(session.screen, 5).find("Tempo"), std::string::npos)
            << "all at their defaults";
        // Typed faster than the screen follows: each key takes its step.
        for (const std::string& key : {f4, f4, f5, f7, f7, f9, f9})
            testing_support::sendBytes(session, key);
        EXPECT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
            return testing_support::rowText(s, 5).find(
                       "Tempo 1.06  Pitch 0.97  Stereo 80%  Filter 2") != std::string::npos;
        })) << testing_support::dump(session.screen);
        // Back to the default: no longer shown.
        for (const std::string& key : {f3, f3, f6})
            testing_support::sendBytes(session, key);
        EXPECT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
            const std::string row = testing_support::rowText(s, 5);
            return row.find("Stereo 80%  Filter 2") != std::string::npos &&
                   row.find("Tempo") == std::string::npos && row.find("Pitch") == std::string::npos;
        })) << testing_support::dump(session.screen);
        testing_support::sendBytes(session, f4); // the tempo for this run only
        testing_support::sendBytes(session, "q");
        ASSERT_EQ(testing_support::waitForExit(session), 0);
    }
    const player::PlayerState state = kept();
    EXPECT_EQ(state.stereoPercent, 80);
    EXPECT_EQ(state.interpolationTaps, 2);

    testing_support::PtySession session(vorn());
    EXPECT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
        return screenContains(s, "Playing") && screenContains(s, "Stereo 80%  Filter 2");
    })) << testing_support::dump(session.screen);
    EXPECT_EQ(testing_support::rowText(session.screen, 5).find("Tempo"), std::string::npos);
    for (const std::string& key : {f8, f8, f9, f9})
        testing_support::sendBytes(session, key);
    EXPECT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
        const std::string row = testing_support::rowText(s, 5);
        return row.find("Stereo") == std::string::npos && row.find("Filter") == std::string::npos;
    })) << testing_support::dump(session.screen);
    testing_support::sendBytes(session, "q");
    ASSERT_EQ(testing_support::waitForExit(session), 0);
    EXPECT_EQ(kept().stereoPercent, 100);
    EXPECT_EQ(kept().interpolationTaps, 8);
}

// Whether every frame of pcm from frame first to frame last has its two channels equal.
bool mono(const std::string& pcm, std::size_t first, std::size_t last) {
    for (std::size_t frame = first; frame < last; ++frame) {
        float left = 0;
        float right = 0;
        std::memcpy(&left, pcm.data() + frame * 8, 4);
        std::memcpy(&right, pcm.data() + frame * 8 + 4, 4);
        if (left != right) return false;
    }
    return true;
}

// F7 down to no stereo separation: the device plays the song in mono from then on.
TEST_F(SoundKeys, StereoSeparationDownToNothingIsMonoAtTheDevice) {
    testing_support::routeSoundToFile(scratch.path, scratch.path / "device.fifo");
    testing_support::DeviceFifo device(scratch.path / "device.fifo", testing_support::cardRate);
    testing_support::PtySession session(vorn());
    ASSERT_TRUE(testing_support::pumpUntil(session, [&](const auto& s) {
        return screenContains(s, "Playing") && device.bytesRead > testing_support::cardRate;
    })) << testing_support::dump(session.screen);
    for (int i = 0; i < 10; ++i)
        testing_support::sendBytes(session, f7);
    ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
        return screenContains(s, "Stereo 0%");
    })) << testing_support::dump(session.screen);
    const std::size_t atKeys = device.bytesRead;
    ASSERT_TRUE(testing_support::pumpUntil(session, [&](const auto&) {
        return device.bytesRead > atKeys + testing_support::cardRate;
    }));
    testing_support::sendBytes(session, "q");
    ASSERT_EQ(testing_support::waitForExit(session), 0);
    const std::string played = device.allRead(2s);
    const std::size_t frames = played.size() / 8;
    ASSERT_GT(frames, 96000u);
    EXPECT_FALSE(mono(played, 0, 24000)) << "the song is in stereo before the keys";
    EXPECT_TRUE(mono(played, frames - 24000, frames)) << "and in mono after them";
}

} // namespace
