// vorn --resume: the last play list on from the song, subsong and time where the last run
// stopped, as the device plays it; a list whose song is gone from the entry after it; and a
// clear line when there is nothing to resume.

#include "player/engine/song.h"
#include "player/files/player_state.h"
#include "tests/support/alsa_home.h"
#include "tests/support/demo_tunes.h"
#include "tests/support/device_fifo.h"
#include "tests/support/files.h"
#include "tests/support/now_playing.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/short_songs.h"
#include "tests/support/song_pcm.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <csignal>
#include <cstring>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::size_t frameBytes = player::outputChannels * sizeof(float);

// A song of about 11 s, its own by its note.
std::string longSong(int number) {
    static const char* const notes[] = {"C2", "E2", "G2"};
    tools::DemoTune tune = testing_support::longTune(testing_support::shortTune(number));
    tune.melody.clear();
    for (int i = 0; i < 24; ++i)
        tune.melody += std::string(notes[number]) + " " + notes[number] + " . " + notes[number] + " ";
    return tools::moduleBytes(tune);
}

// The decoder's samples of a song from the start of the row playing at seconds on (its rows
// last 0.12 s, 64 to a pattern, one pattern an order), and where that row starts.
std::string renderFromRowAt(const std::string& bytes, double seconds, double& rowSeconds) {
    player::SongLoad load = player::loadSong(bytes);
    const int row = static_cast<int>(seconds / 0.12);
    openmpt_module_set_position_order_row(player::decoderOf(load.song), row / 64, row % 64);
    rowSeconds = player::songPosition(load.song).seconds;
    return testing_support::pcmToTheEnd(load.song);
}

// Whether frames frames of played from its start are those of render from frame at on, each
// sample within a hair (the library's last bit depends on how the blocks are cut).
bool sameFrames(const std::string& played, const std::string& render, std::size_t at,
                std::size_t frames) {
    if (played.size() < frames * frameBytes || render.size() < (at + frames) * frameBytes)
        return false;
    for (std::size_t i = 0; i < frames * player::outputChannels; ++i) {
        float a = 0;
        float b = 0;
        std::memcpy(&a, played.data() + i * sizeof(float), sizeof a);
        std::memcpy(&b, render.data() + at * frameBytes + i * sizeof(float), sizeof b);
        if (std::fabs(a - b) > 1e-5f) return false;
    }
    return true;
}

struct ResumedList : ::testing::Test {
    testing_support::ScratchDirectory scratch;
    fs::path mods;
    std::vector<std::string> songs;

    void SetUp() override {
        mods = scratch.path / "mods";
        fs::create_directories(mods);
        for (int i = 0; i < 3; ++i) {
            songs.push_back(longSong(i));
            testing_support::writeBytes(mods / ("SONG" + std::to_string(i) + ".MOD"), songs.back());
        }
    }

    // The resume point the last run left.
    player::PlayerState kept() const {
        return player::readPlayerState(scratch.path / ".local" / "state" / "vorn" / "state");
    }

    // vorn on the three songs in a terminal, the device taking the sound at a card's pace:
    // N to the second song, and Q (or the signal) once it shows 0:07.
    void stopInTheSecondSongAt7(int signal = 0) {
        testing_support::routeSoundToFile(scratch.path, scratch.path / "device.fifo");
        testing_support::DeviceFifo device(scratch.path / "device.fifo", testing_support::cardRate);
        testing_support::PtyProgram program{
            VORN_PATH, {"mods/SONG0.MOD", "mods/SONG1.MOD", "mods/SONG2.MOD"}, {},
            scratch.path.string(), 25, 80};
        program.environment = {"HOME=" + scratch.path.string(), "VORN_PLAYER"};
        testing_support::PtySession session(program);
        ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
            return testing_support::screenContains(s, "now playing SONG0.MOD");
        })) << testing_support::dump(session.screen);
        testing_support::sendBytes(session, "n");
        ASSERT_TRUE(testing_support::pumpUntil(
            session,
            [](const auto& s) {
                return testing_support::screenContains(s, "now playing SONG1.MOD") &&
                       testing_support::elapsedSeconds(s) == 7;
            },
            15s))
            << testing_support::dump(session.screen);
        if (signal == 0) {
            testing_support::sendBytes(session, "q");
            ASSERT_EQ(testing_support::waitForExit(session), 0);
        } else {
            testing_support::signalProgram(session, signal);
            ASSERT_EQ(testing_support::waitForExit(session), 128 + signal);
        }
    }
};

TEST_F(ResumedList, ResumeStartsTheSongWhereItStoppedAndPlaysTheListOn) {
    stopInTheSecondSongAt7();
    const player::PlayerState state = kept();
    ASSERT_TRUE(state.resume);
    EXPECT_EQ(state.resume->song, (mods / "SONG1.MOD").string());
    EXPECT_EQ(state.resume->list.paths,
              (std::vector<std::string>{(mods / "SONG0.MOD").string(), (mods / "SONG1.MOD").string(),
                                        (mods / "SONG2.MOD").string()}));
    const double stopped = state.resume->seconds;
    EXPECT_GE(stopped, 6.4);
    EXPECT_LT(stopped, 7.5);

    const fs::path pcm = scratch.path / "resumed.raw";
    testing_support::routeSoundToFile(scratch.path, pcm);
    ASSERT_EQ(testing_support::runVornIn(scratch.path, "--resume"), 0);
    const std::string played = testing_support::fileBytes(pcm);
    double row = 0;
    const std::string rest = renderFromRowAt(songs[1], stopped, row);
    // The render from the stop on, to within one block of where the screen said it was heard.
    const auto due = static_cast<std::size_t>(std::lround((stopped - row) * player::sampleRate));
    bool found = false;
    for (std::size_t at = due > player::renderBlockFrames ? due - player::renderBlockFrames : 0;
         at <= due + player::renderBlockFrames && !found; ++at)
        found = sameFrames(played, rest, at, player::sampleRate / 2);
    EXPECT_TRUE(found) << "stopped at " << stopped << " s, the row at " << row << " s";
    // The song after it follows whole.
    const std::string third = testing_support::renderOf(songs[2]);
    EXPECT_NE(std::search(played.begin(), played.end(),
                          std::boyer_moore_horspool_searcher(third.begin(), third.end())),
              played.end());
    EXPECT_FALSE(kept().resume) << "the list played to its end";
}

// An end by a signal keeps the place as a key's end does, and leaves no other file.
TEST_F(ResumedList, ASignalEndKeepsThePlaceToo) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        stopInTheSecondSongAt7(signal);
        const player::PlayerState state = kept();
        ASSERT_TRUE(state.resume);
        EXPECT_EQ(state.resume->song, (mods / "SONG1.MOD").string());
        EXPECT_EQ(state.resume->list.paths.size(), 3u);
        EXPECT_GE(state.resume->seconds, 6.3);
        EXPECT_LT(state.resume->seconds, 7.5);
        std::vector<fs::path> files;
        for (const auto& entry :
             fs::directory_iterator(scratch.path / ".local" / "state" / "vorn"))
            files.push_back(entry.path().filename());
        EXPECT_EQ(files, std::vector<fs::path>{"state"});
        fs::remove(scratch.path / "device.fifo");
    }
}

TEST_F(ResumedList, AListWhoseSongIsGoneResumesAtTheNextOne) {
    stopInTheSecondSongAt7();
    fs::remove(mods / "SONG1.MOD");
    const fs::path pcm = scratch.path / "resumed.raw";
    testing_support::routeSoundToFile(scratch.path, pcm);
    ASSERT_EQ(testing_support::runVornIn(scratch.path, "--resume"), 0);
    const std::string played = testing_support::fileBytes(pcm);
    std::size_t end = 0;
    EXPECT_EQ(testing_support::songsIn(played, {testing_support::renderOf(songs[2])}, end),
              (std::vector<std::size_t>{0}));
}

// Started on one file, vorn goes through its folder's listing: that listing is resumed, at
// the song and the time it stopped (here paused, so that the time is exact), and N goes on
// from there.
TEST_F(ResumedList, TheListingOfAFolderResumesAtItsSongAndTime) {
    testing_support::routeSoundToMissingCard(scratch.path);
    const auto vorn = [&](const std::string& argument) {
        testing_support::PtyProgram program{VORN_PATH, {argument}, {}, scratch.path.string(), 25, 80};
        program.environment = {"HOME=" + scratch.path.string(), "VORN_PLAYER"};
        return program;
    };
    {
        testing_support::PtySession session(vorn("mods/SONG1.MOD"));
        ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
            return testing_support::screenContains(s, "Playing");
        })) << testing_support::dump(session.screen);
        for (const std::string key : {" ", "\x1b[H", "\x1b[C", ".", "."})
            testing_support::sendBytes(session, key);
        ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
            return testing_support::screenContains(s, "Paused") &&
                   testing_support::elapsedSeconds(s) == 7;
        })) << testing_support::dump(session.screen);
        testing_support::sendBytes(session, "q");
        ASSERT_EQ(testing_support::waitForExit(session), 0);
    }
    const player::PlayerState state = kept();
    ASSERT_TRUE(state.resume);
    EXPECT_EQ(state.resume->list.folder, mods.string() + "/");
    EXPECT_EQ(state.resume->song, (mods / "SONG1.MOD").string());
    EXPECT_TRUE(state.resume->list.paths.empty());

    testing_support::PtySession session(vorn("--resume"));
    ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
        return testing_support::screenContains(s, "now playing SONG1.MOD") &&
               testing_support::screenContains(s, "Playing");
    })) << testing_support::dump(session.screen);
    const int shown = testing_support::elapsedSeconds(session.screen);
    EXPECT_TRUE(shown == 7 || shown == 8) << testing_support::dump(session.screen);
    testing_support::sendBytes(session, "n");
    EXPECT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
        return testing_support::screenContains(s, "now playing SONG2.MOD");
    })) << testing_support::dump(session.screen);
    testing_support::sendBytes(session, "q");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
}

TEST_F(ResumedList, NothingToResumeSaysSoWithStatus1) {
    testing_support::routeSoundToFile(scratch.path, scratch.path / "never.raw");
    const fs::path errors = scratch.path / "errors.txt";
    EXPECT_EQ(testing_support::runVornIn(scratch.path, "--resume", errors.string()), 1);
    EXPECT_NE(testing_support::fileBytes(errors).find("nothing to resume"), std::string::npos)
        << testing_support::fileBytes(errors);
    EXPECT_FALSE(fs::exists(scratch.path / "never.raw"));
}

} // namespace
