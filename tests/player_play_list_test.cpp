// vorn going through the folder's listing: N and P, the end modes (play on across entries
// with no gap, shuffle, the list repeated in order or shuffled anew each round), the entries
// that cannot be played skipped, and the volume and mode kept between runs. What is played
// goes through the real ALSA library into a file or a FIFO (the tests' own ALSA
// configuration); each song's expected samples are its own render by the decoder alone. The
// engine's steps through a list are also driven on their own, with no device and no thread.

#include "player/engine/engine.h"
#include "player/engine/list_steps.h"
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

    // vorn in a terminal on module, from the scratch folder as its HOME.
    testing_support::PtyProgram vorn(const std::string& module) const {
        testing_support::PtyProgram program{VORN_PATH, {module}, {}, scratch.path.string(), 25, 80};
        program.environment = {"HOME=" + scratch.path.string(), "VORN_PLAYER"};
        return program;
    }

    // The songs played, in turn, by vorn run in a terminal on named until the screen says the
    // end mode and more than bytes were played, and Q then pressed.
    std::vector<std::size_t> playedUntil(const char* named, const std::string& songEnd,
                                         std::size_t bytes) const {
        fs::remove(pcm);
        testing_support::PtySession session(vorn(named));
        EXPECT_TRUE(testing_support::pumpUntil(session, [&](const auto& s) {
            std::error_code none;
            return testing_support::rowText(s, 17).ends_with("At the end: " + songEnd) &&
                   fs::file_size(pcm, none) > bytes;
        }, 30s)) << testing_support::dump(session.screen);
        testing_support::sendBytes(session, "q");
        EXPECT_EQ(testing_support::waitForExit(session, 10s), 0);
        std::size_t end = 0;
        return songsIn(testing_support::fileBytes(pcm), renders, end);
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
        const std::vector<std::size_t> order =
            playedUntil(named, "Repeat the list", 2 * round + renders[0].size());
        ASSERT_GE(order.size(), 7u);
        EXPECT_EQ(std::vector<std::size_t>(order.begin(), order.begin() + 7),
                  (std::vector<std::size_t>{0, 1, 2, 0, 1, 2, 0}));
    }
}

// Repeat the list shuffled as it is heard: the song started on first, then round after round
// each entry once with no gap, what cannot play passed over, the song that ended not first of
// the next round, and the rounds not all in one order (six random rounds of four songs).
TEST_F(FolderOfSongs, RepeatTheListShuffledPlaysEachRoundWholeInOrdersOfItsOwn) {
    writeSongs(4);
    fs::create_directories(mods / "SONG1B.MOD");
    writeState(scratch.path, "song_end=repeat_list_shuffled\n");
    constexpr std::size_t rounds = 6;
    std::size_t round = 0;
    for (const std::string& render : renders) round += render.size();
    // A song of the folder's listing, and the folder itself as a collection (walked first).
    for (const char* named : {"mods/SONG0.MOD", "mods"}) {
        SCOPED_TRACE(named);
        const std::vector<std::size_t> order = playedUntil(named, "Repeat list shuffled", rounds * round);
        ASSERT_GE(order.size(), rounds * 4);
        EXPECT_EQ(order.front(), 0u);
        std::set<std::vector<std::size_t>> orders;
        for (std::size_t at = 0; at < rounds * 4; at += 4) {
            const auto first = order.begin() + static_cast<std::ptrdiff_t>(at);
            const std::vector<std::size_t> played(first, first + 4);
            EXPECT_EQ(std::set<std::size_t>(played.begin(), played.end()).size(), 4u);
            if (at > 0) {
                EXPECT_NE(*first, *(first - 1)) << "the song that ended began the round";
            }
            orders.insert(played);
        }
        EXPECT_GT(orders.size(), 1u);
    }
}

// The engine's own steps through a play list, with no device and no thread: songs
// SONG0.MOD... titled by their names, one that cannot play last, the first song playing.
struct EngineOnList {
    player::PlayList list;
    player::EngineState engine;

    EngineOnList(const fs::path& mods, std::size_t songs, player::SongEnd songEnd) {
        for (std::size_t i = 0; i < songs; ++i) {
            tools::DemoTune tune = shortTune(static_cast<int>(i));
            tune.title = "SONG" + std::to_string(i);
            const fs::path path = mods / (tune.title + ".MOD");
            testing_support::writeBytes(path, tools::moduleBytes(tune));
            list.entries.push_back({"", path.string()});
            list.order.push_back(i);
        }
        const fs::path broken = mods / "BROKEN.MOD";
        testing_support::writeBytes(broken, "not a module at all");
        list.entries.push_back({"", broken.string()});
        list.order.push_back(songs);
        list.random.seed(20270101);
        engine.song = player::loadSong(testing_support::fileBytes(list.entries[0].hostPath)).song;
        player::prepareEngineState(engine, "SONG0.MOD", list.entries[0].hostPath, "", &list, songEnd);
    }

    // The entry the list says is playing, and the song that is (by its title).
    std::string listed() const { return list.entries[list.order[list.at]].hostPath; }
    std::string playing() const {
        const std::string& path = list.entries.front().hostPath;
        return path.substr(0, path.rfind('/') + 1) + engine.song.info.title + ".MOD";
    }
};

// Repeat the list shuffled: every playable entry once a round, the one that cannot play passed
// over wherever the round puts it, each round in an order of its own, the song that ended
// never first in the next while another can (so that two songs keep the order they began in,
// and one plays on alone); the list names the song playing while the next one is loaded
// ahead across the turn of a round, and once it plays. P at the start of a round goes back to
// the end of the order in use, drawn anew for nothing.
TEST_F(FolderOfSongs, RepeatTheListShuffledPlaysEveryEntryOnceARoundInANewOrder) {
    const struct {
        std::size_t songs, rounds, orders;
    } cases[] = {{6, 6, 6}, {2, 16, 1}, {1, 4, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.songs);
        fs::remove_all(mods);
        fs::create_directories(mods);
        EngineOnList on(mods, c.songs, player::SongEnd::repeatListShuffled);
        std::vector<std::string> played{on.playing()};
        EXPECT_EQ(played.front(), on.list.entries.front().hostPath) << "the song started on first";
        while (played.size() < c.songs * c.rounds) {
            player::prepareUpcoming(on.engine);
            ASSERT_TRUE(on.engine.upcoming);
            EXPECT_EQ(on.listed(), on.playing()) << "the song playing while the next is loaded";
            ASSERT_TRUE(player::songGoesOn(on.engine));
            EXPECT_EQ(on.listed(), on.playing()) << "the song playing once it plays";
            EXPECT_EQ(on.engine.hostPath, on.playing());
            played.push_back(on.playing());
        }
        std::set<std::vector<std::string>> orders;
        for (std::size_t round = 0; round < c.rounds; ++round) {
            SCOPED_TRACE(round);
            const auto first = played.begin() + static_cast<std::ptrdiff_t>(round * c.songs);
            const std::vector<std::string> order(first, first + static_cast<std::ptrdiff_t>(c.songs));
            EXPECT_EQ(std::set<std::string>(order.begin(), order.end()).size(), c.songs);
            if (round > 0 && c.songs > 1) {
                EXPECT_NE(*first, *(first - 1)) << "the song that ended began the round";
            }
            orders.insert(order);
        }
        EXPECT_EQ(orders.size(), c.orders) << "a new order each round";
        // The last song of the rounds has ended: the next round begins.
        player::prepareUpcoming(on.engine);
        ASSERT_TRUE(player::songGoesOn(on.engine));
        const std::vector<std::size_t> order = on.list.order;
        ASSERT_EQ(on.list.at, order.front() == c.songs ? 1u : 0u);
        ASSERT_TRUE(player::goToListSong(on.engine, -1));
        EXPECT_EQ(on.list.order, order);
        EXPECT_EQ(on.list.at, order.size() - (order.back() == c.songs ? 2 : 1));
        EXPECT_EQ(on.listed(), on.playing());
    }
}

// Shuffle while the walk still adds entries: those it finds after the next song was loaded
// ahead go to random places after that song, so that the list names each song as it plays
// and every entry plays once.
TEST_F(FolderOfSongs, ShufflePutsWalkedEntriesAfterTheSongLoadedAhead) {
    constexpr std::size_t songs = 30;
    EngineOnList on(mods, songs, player::SongEnd::shuffle);
    // The list began with two entries; the walk has found the rest since.
    auto walk = std::make_unique<player::CollectionWalk>();
    walk->found.assign(on.list.entries.begin() + 2, on.list.entries.end());
    walk->done = true;
    on.list.entries.resize(2);
    on.list.order = {0, 1};
    player::prepareUpcoming(on.engine);
    ASSERT_TRUE(on.engine.upcoming);
    on.list.walk = std::move(walk);
    player::takeWalked(on.list); // as the engine does when it publishes the entries
    std::set<std::string> played{on.playing()};
    while (player::songGoesOn(on.engine)) {
        EXPECT_EQ(on.listed(), on.playing());
        EXPECT_TRUE(played.insert(on.playing()).second) << on.playing() << " again";
    }
    EXPECT_EQ(played.size(), songs);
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
        testing_support::PtySession session(vorn("mods/SONG1.MOD"));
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
