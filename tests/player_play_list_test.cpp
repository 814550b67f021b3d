// vorn going through the folder's listing: N and P, the end modes (play on across entries
// with no gap, shuffle), the entries that cannot be played skipped, and the volume and mode
// kept between runs. What is played goes through the real ALSA library into a file or a
// FIFO (the tests' own ALSA configuration); each song's expected samples are its own render
// by the decoder alone.

#include "player/engine/song.h"
#include "tests/support/alsa_home.h"
#include "tests/support/browser_session.h"
#include "tests/support/demo_tunes.h"
#include "tests/support/device_fifo.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/short_songs.h"
#include "tests/support/song_pcm.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::onlySilenceFrom;
using testing_support::renderOf;
using testing_support::screenContains;
using testing_support::shortTune;
using testing_support::songsIn;

// The state file of a HOME without XDG_STATE_HOME.
fs::path stateFile(const fs::path& home) {
    return home / ".local" / "state" / "vorn" / "state";
}

void writeState(const fs::path& home, const std::string& text) {
    fs::create_directories(stateFile(home).parent_path());
    testing_support::writeBytes(stateFile(home), text);
}

struct FolderOfSongs : ::testing::Test {
    testing_support::ScratchDirectory scratch;
    fs::path mods;
    fs::path pcm;
    std::vector<std::string> renders; // of SONG0.MOD, SONG1.MOD, ...

    void SetUp() override {
        mods = scratch.path / "mods";
        fs::create_directories(mods);
        pcm = scratch.path / "played.raw";
        testing_support::routeSoundToFile(scratch.path, pcm);
    }

    void writeSongs(int count) {
        for (int i = 0; i < count; ++i) {
            const std::string bytes = tools::moduleBytes(shortTune(i));
            testing_support::writeBytes(mods / ("SONG" + std::to_string(i) + ".MOD"), bytes);
            renders.push_back(renderOf(bytes));
        }
    }

    int runVorn(const std::string& arguments) const {
        return testing_support::runVornIn(scratch.path, "--all " + arguments);
    }
};

TEST_F(FolderOfSongs, PlayOnGivesTheRendersOneAfterAnotherWithNoGapAndSkipsWhatCannotPlay) {
    writeSongs(3);
    // Sorted between them by name: a file that is no module and a folder.
    testing_support::writeBytes(mods / "SONG0B.MOD", "not a module at all");
    fs::create_directories(mods / "SONG1B.MOD");
    writeState(scratch.path, "song_end=play_on\n");
    ASSERT_EQ(runVorn("mods/SONG0.MOD"), 0);
    const std::string played = testing_support::fileBytes(pcm);
    std::size_t end = 0;
    EXPECT_EQ(songsIn(played, renders, end), (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_TRUE(onlySilenceFrom(played, end)) << end << " of " << played.size();
}

// The play controls of the command line hold for every song of the list, the next one loaded
// ahead included.
TEST_F(FolderOfSongs, PlayControlsHoldForEverySongThatPlaysOn) {
    writeSongs(2);
    writeState(scratch.path, "song_end=play_on\n");
    const player::PlayControls controls{player::factorSteps(1.25), player::factorSteps(0.8), 50, 1};
    std::vector<std::string> controlled;
    for (int i = 0; i < 2; ++i) {
        player::SongLoad load = player::loadSong(
            testing_support::fileBytes(mods / ("SONG" + std::to_string(i) + ".MOD")));
        player::setPlayControls(load.song, controls);
        controlled.push_back(testing_support::pcmToTheEnd(load.song));
    }
    // A song of the folder's listing, and the folder itself as a collection.
    for (const char* named : {"mods/SONG0.MOD", "mods"}) {
        SCOPED_TRACE(named);
        fs::remove(pcm);
        ASSERT_EQ(runVorn(std::string("--tempo 1.25 --pitch 0.8 --stereo 50 --filter 1 ") + named), 0);
        const std::string played = testing_support::fileBytes(pcm);
        std::size_t end = 0;
        EXPECT_EQ(songsIn(played, controlled, end), (std::vector<std::size_t>{0, 1}));
        EXPECT_TRUE(onlySilenceFrom(played, end)) << end << " of " << played.size();
    }
}

// Every entry once, the one started on first; two runs seeded afresh give two orders (tried
// a few times: two random orders of 7 agree once in 5040).
TEST_F(FolderOfSongs, ShufflePlaysEveryEntryOnceInANewOrderEachRun) {
    writeSongs(8);
    writeState(scratch.path, "song_end=shuffle\n");
    std::set<std::vector<std::size_t>> orders;
    for (int run = 0; run < 4 && orders.size() < 2; ++run) {
        fs::remove(pcm);
        ASSERT_EQ(runVorn("mods/SONG3.MOD"), 0);
        const std::string played = testing_support::fileBytes(pcm);
        std::size_t end = 0;
        const std::vector<std::size_t> order = songsIn(played, renders, end);
        EXPECT_TRUE(onlySilenceFrom(played, end)) << end << " of " << played.size();
        ASSERT_EQ(order.size(), 8u);
        EXPECT_EQ(order.front(), 3u);
        EXPECT_EQ(std::set<std::size_t>(order.begin(), order.end()).size(), 8u);
        orders.insert(order);
    }
    EXPECT_EQ(orders.size(), 2u);
}

// Repeat the list: after the last entry the first again with no gap, round after round, what
// cannot play still passed over, until a key ends it.
TEST_F(FolderOfSongs, RepeatTheListPlaysTheFirstAgainAfterTheLast) {
    writeSongs(3);
    fs::create_directories(mods / "SONG1B.MOD");
    writeState(scratch.path, "song_end=repeat_list\n");
    const std::size_t round = renders[0].size() + renders[1].size() + renders[2].size();
    // A song of the folder's listing, and the folder itself as a collection (walked first).
    for (const char* named : {"mods/SONG0.MOD", "mods"}) {
        SCOPED_TRACE(named);
        fs::remove(pcm);
        testing_support::PtyProgram program{VORN_PATH, {named}, {}, scratch.path.string(), 25, 80};
        program.environment = {"HOME=" + scratch.path.string(), "VORN_PLAYER"};
        testing_support::PtySession session(program);
        ASSERT_TRUE(testing_support::pumpUntil(session, [&](const auto& s) {
            std::error_code none;
            return screenContains(s, "At the end: Repeat the list") &&
                   fs::file_size(pcm, none) > 2 * round + renders[0].size();
        }, 30s)) << testing_support::dump(session.screen);
        testing_support::sendBytes(session, "q");
        EXPECT_EQ(testing_support::waitForExit(session, 10s), 0);
        std::size_t end = 0;
        const std::vector<std::size_t> order = songsIn(testing_support::fileBytes(pcm), renders, end);
        ASSERT_GE(order.size(), 7u);
        EXPECT_EQ(std::vector<std::size_t>(order.begin(), order.begin() + 7),
                  (std::vector<std::size_t>{0, 1, 2, 0, 1, 2, 0}));
    }
}

// N and P as the song plays on a device that takes samples at its pace: what was played of
// the song started on, then the next or previous entry whole; letters in either case.
TEST_F(FolderOfSongs, NextAndPreviousPlayTheNeighbouringEntryAsItsOwnRender) {
    writeSongs(3);
    const std::string middle = tools::moduleBytes(testing_support::longTune(shortTune(1)));
    testing_support::writeBytes(mods / "SONG1.MOD", middle);
    renders[1] = renderOf(middle);
    testing_support::routeSoundToFile(scratch.path, scratch.path / "device.fifo");
    struct Case {
        std::string key;
        std::size_t expected;
    };
    for (const Case& test : {Case{"n", 2}, Case{"N", 2}, Case{"p", 0}, Case{"P", 0}}) {
        SCOPED_TRACE(test.key);
        fs::remove(scratch.path / "device.fifo");
        testing_support::DeviceFifo device(scratch.path / "device.fifo");
        testing_support::PtyProgram program{VORN_PATH, {"mods/SONG1.MOD"}, {}, scratch.path.string(), 25, 80};
        program.environment = {"HOME=" + scratch.path.string(), "VORN_PLAYER"};
        testing_support::PtySession session(program);
        ASSERT_TRUE(testing_support::pumpUntil(session, [&](const auto& s) {
            return screenContains(s, "Playing") && device.bytesRead > 48000 * 8 / 2;
        })) << testing_support::dump(session.screen);
        testing_support::sendBytes(session, test.key);
        ASSERT_TRUE(testing_support::pumpUntil(session, [&](const auto& s) {
            return screenContains(s, "now playing SONG" + std::to_string(test.expected) + ".MOD");
        })) << testing_support::dump(session.screen);
        EXPECT_EQ(testing_support::waitForExit(session, 20s), 0);
        EXPECT_TRUE(testing_support::switchedTo(device.allRead(), renders[1], renders[test.expected]));
    }
}

// vorn in a terminal without a sound device, the song at the clock's pace.
struct SilentFolder : FolderOfSongs {
    void SetUp() override {
        FolderOfSongs::SetUp();
        testing_support::routeSoundToMissingCard(scratch.path);
    }

    testing_support::PtyProgram vorn(const std::string& module) const {
        testing_support::PtyProgram program{VORN_PATH, {module}, {}, scratch.path.string(), 25, 80};
        program.environment = {"HOME=" + scratch.path.string(), "VORN_PLAYER"};
        return program;
    }
};

// A broken state file gives the defaults; what the user sets is there in the next run.
TEST_F(SilentFolder, VolumeAndEndModeSurviveTheNextRunAndABrokenStateFileGivesDefaults) {
    testing_support::writeBytes(mods / "LONG.MOD",
                                tools::moduleBytes(testing_support::longTune(shortTune(0))));
    writeState(scratch.path, "\x01\xff garbage\nvolume_millibel=loud\nsong_end=never\n");
    {
        testing_support::PtySession session(vorn("mods/LONG.MOD"));
        ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
            return screenContains(s, "Volume +0.0 dB") && screenContains(s, "At the end: Back to the list");
        })) << testing_support::dump(session.screen);
        testing_support::sendBytes(session, "+");
        testing_support::sendBytes(session, "+");
        testing_support::sendBytes(session, "M");
        ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
            return screenContains(s, "Volume +2.0 dB") && screenContains(s, "At the end: Play on");
        })) << testing_support::dump(session.screen);
        testing_support::sendBytes(session, "m");
        ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
            return screenContains(s, "At the end: Repeat");
        })) << testing_support::dump(session.screen);
        testing_support::sendBytes(session, "q");
        EXPECT_EQ(testing_support::waitForExit(session), 0);
    }
    testing_support::PtySession session(vorn("mods/LONG.MOD"));
    EXPECT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
        return screenContains(s, "Volume +2.0 dB") && screenContains(s, "At the end: Repeat");
    })) << testing_support::dump(session.screen);
    testing_support::sendBytes(session, "q");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
}

// What cannot be played is passed over with one line, and no key is waited for.
TEST_F(SilentFolder, AnEntryThatCannotPlayIsSkippedWithOneLine) {
    writeSongs(2);
    testing_support::writeBytes(mods / "SONG0B.MOD", "not a module at all");
    writeState(scratch.path, "song_end=play_on\n");
    testing_support::PtySession session(vorn("mods/SONG0.MOD"));
    ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
        return screenContains(s, "now playing SONG1.MOD");
    })) << testing_support::dump(session.screen);
    std::string skipped = testing_support::rowText(session.screen, 14);
    skipped.erase(skipped.find_last_not_of(' ') + 1);
    EXPECT_EQ(skipped, "Skipped SONG0B.MOD: error loading file") << testing_support::dump(session.screen);
    EXPECT_EQ(testing_support::waitForExit(session, 10s), 0);
}

// Play on from the first entry of page 1 through the last of page 2: the loader opens page 2,
// the highlight on its first entry, whether vorn is the player itself or a script that runs it.
TEST_F(FolderOfSongs, TheLoaderOpensThePageOfTheLastSongPlayed) {
    const std::string bytes = tools::moduleBytes(shortTune(0));
    for (const std::string& name : testing_support::numberedModules(70))
        testing_support::writeBytes(mods / name, bytes);
    writeState(scratch.path, "song_end=play_on\n");
    const fs::path players = scratch.path / "players";
    fs::create_directories(players / "direct");
    fs::create_directories(players / "wrapped");
    fs::create_symlink(VORN_PATH, players / "direct" / "vorn");
    testing_support::writeBytes(players / "wrapped" / "vorn",
                                "#!/bin/sh\n\"" + std::string(VORN_PATH) + "\" \"$@\"\n");
    fs::permissions(players / "wrapped" / "vorn", fs::perms::owner_all);
    for (const std::string player : {"direct", "wrapped"}) {
        SCOPED_TRACE(player);
        testing_support::writeLoaderSettings(scratch.path, mods.string() + "/",
                                             (players / player).string() + "/");
        testing_support::PtySession session(testing_support::loaderIn(
            scratch.path, {"HOME=" + scratch.path.string(), "VORN_PLAYER"}));
        ASSERT_TRUE(testing_support::reachBrowser(session)) << testing_support::dump(session.screen);
        ASSERT_TRUE(screenContains(session.screen, "Page 1 of 2"));
        const auto first = testing_support::highlightedEntries(session.screen);
        ASSERT_EQ(first.size(), 1u);
        testing_support::sendBytes(session, "\r");
        ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
            return screenContains(s, "Page 2 of 2") && testing_support::showsHelpText(s);
        }, 30s)) << testing_support::dump(session.screen);
        EXPECT_EQ(testing_support::highlightedEntries(session.screen), first);
        EXPECT_TRUE(screenContains(session.screen, "M70     .MOD"));
        testing_support::sendBytes(session, "\x1b");
        EXPECT_EQ(testing_support::waitForExit(session), 0);
    }
}

} // namespace
