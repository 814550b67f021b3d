// The state vorn remembers between runs: where its file is, that what is written is read back,
// and that a missing, unreadable or broken file gives the defaults instead of a failure.

#include "player/files/player_state.h"
#include "tests/support/alsa_home.h"
#include "tests/support/demo_tunes.h"
#include "tests/support/files.h"
#include "tests/support/other_users.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using player::PlayerState;
using player::SongEnd;

// Checks how the player's state finds its file, is written and is read back, mostly by calling the
// functions on scratch folders and once by running vorn in a pseudo-terminal. stateFilePath gives
// the path, or an empty one if there is no usable folder; writePlayerState makes the folders and
// says whether it wrote; readPlayerState hands back a state in every case tried here, with
// defaults where the file gives nothing valid. The last test needs no file and walks through the
// choices for the end of a song.
TEST(StateFile, ItsPathFollowsXdgStateHomeAndElseHome) {
    // A null pointer stands for a variable that is not set, and an empty expected path for no
    // place to keep the state.
    struct Case {
        const char* xdgStateHome;
        const char* home;
        fs::path expected;
    };
    // XDG_STATE_HOME counts only as an absolute path: unset, empty or relative, it gives way to
    // HOME with .local/state added. HOME is held to the same rule, so two relative values yield no
    // path.
    for (const Case& where : {
             Case{"/x/state", "/home/me", "/x/state/vorn/state"},
             Case{nullptr, "/home/me", "/home/me/.local/state/vorn/state"},
             Case{"", "/home/me", "/home/me/.local/state/vorn/state"},
             Case{"relative/state", "/home/me", "/home/me/.local/state/vorn/state"},
             Case{nullptr, nullptr, {}},
             Case{nullptr, "", {}},
             Case{"relative", "relative", {}},
         }) {
        // A std::string must not be built from a null pointer, so an unset variable gets a text of
        // its own in the trace.
        SCOPED_TRACE(std::string(where.xdgStateHome ? where.xdgStateHome : "(unset)") + " " +
                     (where.home ? where.home : "(unset)"));
        EXPECT_EQ(player::stateFilePath(where.xdgStateHome, where.home), where.expected);
    }
}

TEST(StateFile, WhatIsWrittenIsReadBackAndNoOtherFileStaysBehind) {
    testing_support::ScratchDirectory home;
    const fs::path path = player::stateFilePath(nullptr, home.path.c_str());
    EXPECT_EQ(player::readPlayerState(path), PlayerState{}) << "no file yet";
    // Resume points of both kinds of list: the things named, and a folder's listing.
    const player::ResumePoint named{{{"/mods/pack.zip", "/mods/a b.mod"}, {}, false},
                                    3, "/mods/pack.zip/inner/x.it", -1, 7.25};
    const player::ResumePoint listing{{{}, "/mods/", true}, 0, "/mods/SONG.MOD", 2, 0.5};
    // Between them the states use all six song ends and gains on both sides of zero. Each
    // overwrites the one before, so nothing old may linger: the folder listing at the end would
    // read back wrongly if the named paths of the state before it were still in the file.
    for (const PlayerState& state : {PlayerState{-250, SongEnd::shuffle, true},
                                     PlayerState{300, SongEnd::repeatList},
                                     PlayerState{-50, SongEnd::repeatListShuffled, true},
                                     PlayerState{1200, SongEnd::repeat},
                                     PlayerState{-3000, SongEnd::playOn}, PlayerState{},
                                     PlayerState{0, SongEnd::playOn, false, 50, 1, named},
                                     PlayerState{-100, SongEnd::backToList, true, 200, 4, listing}}) {
        SCOPED_TRACE(state.gainMillibel);
        ASSERT_EQ(player::writePlayerState(path, state), player::StateWrite::written)
            << "the folders are made";
        EXPECT_EQ(player::readPlayerState(path), state);
        // The folder must hold the state file and nothing else, so a temporary file left by the
        // writing would show up here.
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(path.parent_path()))
            files.push_back(entry.path());
        EXPECT_EQ(files, std::vector<fs::path>{path});
    }
}

TEST(StateFile, ABrokenFileGivesTheDefaultsForWhatItDoesNotSayRightly) {
    testing_support::ScratchDirectory home;
    const fs::path path = home.path / "state";
    struct Case {
        std::string content;
        PlayerState expected;
    };
    // Each setting is judged by itself: an empty volume still leaves song_end=repeat in force. A
    // number must be valid to its last character, so -300x gives 0 and not -300, while a missing
    // final newline does no harm. A volume out of range falls back to the default instead of the
    // nearest limit, so 99999 also gives 0.
    for (const Case& file : {
             // Braces with fewer values leave the rest at the defaults, among them 100 for the
             // stereo separation and 8 for the filter taps. In a resume point that is otherwise
             // whole, bad numbers do not drop it: the seconds -4 become 0 and the subsong -9
             // becomes -1. Both a path and a folder, however, give no resume point.
             Case{"", {}},
             Case{std::string("\0\xff\x01garbage", 10), {}},
             Case{"volume_millibel=abc\nsong_end=sideways\n", {}},
             Case{"volume_millibel=99999\n", {}},
             Case{"volume_millibel=-300x\n", {}},
             Case{"volume_millibel=-300", {-300, SongEnd::backToList}},
             Case{"song_end=repeat\nvolume_millibel=\n", {0, SongEnd::repeat}},
             Case{"other=1\nvolume_millibel=400\nsong_end=play_on\n", {400, SongEnd::playOn}},
             Case{"song_end=repeat_list\n", {0, SongEnd::repeatList}},
             Case{"song_end=repeat_list_shuffled\n", {0, SongEnd::repeatListShuffled}},
             Case{std::string(2'000'000, 'x') + "\nsong_end=shuffle\n", {}},
             // A resume point needs its list and its song; a relative path is no list.
             Case{"resume_entry=2\nresume_seconds=7\n", {}},
             Case{"resume_path=mods/a.mod\nresume_song=/mods/a.mod\n", {}},
             Case{"resume_path=/a.mod\nresume_folder=/mods/\nresume_song=/a.mod\n", {}},
             Case{"resume_path=/a.mod\nresume_song=/a.mod\nresume_seconds=-4\nresume_subsong=-9\n",
                  {0, SongEnd::backToList, false, 100, 8, player::ResumePoint{{{"/a.mod"}, {}, false}, 0, "/a.mod", -1, 0}}},
             // The stereo separation and filter only within what vorn sets.
             Case{"stereo_separation=0\ninterpolation_taps=2\n", {0, SongEnd::backToList, false, 0, 2}},
             Case{"stereo_separation=201\ninterpolation_taps=3\n", {}},
             Case{"level=on\n", {0, SongEnd::backToList, true}},
             Case{"level=on\nlevel=off\n", {}},
             Case{"level=yes\n", {}},
         }) {
        // Cut to 40 characters, as one of the contents is two million bytes long.
        SCOPED_TRACE(file.content.substr(0, 40));
        testing_support::writeBytes(path, file.content);
        EXPECT_EQ(player::readPlayerState(path), file.expected);
    }
    fs::remove(path);
    fs::create_directory(path);
    EXPECT_EQ(player::readPlayerState(path), PlayerState{}) << "a folder in its place";
    fs::remove(path);
    // Opening a pipe for reading normally blocks until someone opens it for writing. Nobody does
    // here, so a reader that waited would hang the test.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(player::readPlayerState(path), PlayerState{}) << "a pipe, not waited on";
    EXPECT_EQ(player::readPlayerState({}), PlayerState{}) << "no path at all";
}

// What cannot be written leaves the old file as it was: more of that, for every file vorn and
// vorncfg write whole, in platform_whole_file_test.cpp.
TEST(StateFile, AStateThatCannotBeWrittenLeavesTheOldFileAsItWas) {
    testing_support::ScratchDirectory home;
    const fs::path path = home.path / "vorn" / "state";
    ASSERT_EQ(player::writePlayerState(path, {-100, SongEnd::repeat}), player::StateWrite::written);
    // A file where the folder should be: the folder cannot be made.
    testing_support::writeBytes(home.path / "blocked", "");
    // The path leads through a plain file, so making the folders fails for root too.
    EXPECT_EQ(player::writePlayerState(home.path / "blocked" / "vorn" / "state", {}),
              player::StateWrite::failed);
    EXPECT_EQ(player::writePlayerState({}, {}), player::StateWrite::failed);
    EXPECT_EQ(player::readPlayerState(path), (PlayerState{-100, SongEnd::repeat}));
}

// In a shared folder (sticky, writable by all), another user made the state file a link to a
// file of the user's: vorn says so before it plays, plays, and leaves that file as it was,
// with the usage status. vorn runs as the user, in a pseudo-terminal.
TEST(StateFile, AnotherUsersLinkInASharedFolderIsSaidAndNotWrittenThrough) {
    if (!testing_support::canBecomeOtherUsers())
        GTEST_SKIP() << testing_support::otherUsersSkipReason;
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv to drop root";
    using testing_support::userA;
    // The folder is made by root but vorn runs as userA, who must be able to pass through it to
    // reach both own and state.
    testing_support::ScratchDirectory scratch;
    ::chmod(scratch.path.c_str(), 0755);
    const fs::path own = scratch.path / "own";
    // XDG_STATE_HOME will be the folder state, so vorn looks for its file at state/vorn/state,
    // which is where the link is put.
    const fs::path shared = scratch.path / "state" / "vorn";
    fs::create_directories(own);
    fs::create_directories(shared);
    ::chmod(shared.c_str(), 01777);
    // The file is a valid state, so its use can be seen on the screen: 100 millibel are 1 dB, and
    // -600 shows as -6.0 dB.
    const std::string victim = "volume_millibel=-600\nsong_end=repeat\n";
    testing_support::writeBytes(own / "victim", victim);
    testing_support::writeBytes(
        own / "song.mod", tools::moduleBytes(testing_support::longTune(tools::demoTunes()[0])));
    testing_support::routeSoundToMissingCard(own);
    // These were all created by root, so they are handed to userA last, when every one of them
    // exists; a missing one fails the assertion.
    for (const fs::path& path : {own, own / "victim", own / "song.mod", own / ".asoundrc"})
        ASSERT_EQ(::chown(path.c_str(), userA, userA), 0) << path;
    fs::create_symlink(own / "victim", shared / "state");
    // lchown changes the owner of the link itself. chown would follow it and give the victim to
    // userB.
    ASSERT_EQ(::lchown((shared / "state").c_str(), testing_support::userB, testing_support::userB),
              0);

    const std::string user = std::to_string(userA);
    // setpriv drops to userA, without root's supplementary groups, and then becomes vorn in the
    // same process, so the exit status checked below is that of vorn.
    testing_support::PtyProgram program{
        "/usr/bin/setpriv",
        {"--reuid=" + user, "--regid=" + user, "--clear-groups", VORN_PATH, "song.mod"},
        {"HOME=" + own.string(), "XDG_STATE_HOME=" + (scratch.path / "state").string(),
         "VORN_PLAYER"},
        own.string()};
    testing_support::PtySession session(program);
    ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
        return testing_support::screenContains(s, "Press any key to return");
    })) << testing_support::dump(session.screen);
    EXPECT_TRUE(testing_support::screenContains(session.screen, "vorn does not write through it"))
        << testing_support::dump(session.screen);
    testing_support::sendBytes(session, " ");
    ASSERT_TRUE(testing_support::pumpUntil(
        session,
        [](const auto& s) { return testing_support::screenContains(s, "Volume -6.0 dB"); }))
        << "the state read, the song playing\n"
        << testing_support::dump(session.screen);
    // A changed volume gives vorn a state that differs from the file. Had it been written through
    // the link, the victim would hold -500 instead of -600.
    testing_support::sendBytes(session, "+");
    ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
        return testing_support::screenContains(s, "Volume -5.0 dB");
    })) << testing_support::dump(session.screen);
    testing_support::sendBytes(session, "q");
    EXPECT_EQ(testing_support::waitForExit(session), 2);
    EXPECT_EQ(testing_support::fileBytes(own / "victim"), victim);
    // The link must also still be a link, not replaced by a state file of vorn's own.
    EXPECT_TRUE(fs::is_symlink(shared / "state"));
}

TEST(StateFile, MTurnsThroughTheSixEndsWithTheirNames) {
    std::vector<std::string> names;
    SongEnd end = SongEnd::backToList;
    // Seven steps for six ends: the seventh name must be the first again, which shows that the
    // round closes.
    for (int i = 0; i < 7; ++i) {
        names.push_back(player::songEndName(end));
        end = player::nextSongEnd(end);
    }
    // The parentheses keep the commas inside the braces from splitting the arguments of the macro.
    EXPECT_EQ(names, (std::vector<std::string>{"Back to the list", "Play on", "Repeat", "Shuffle",
                                               "Repeat the list", "Repeat list shuffled",
                                               "Back to the list"}));
}

} // namespace
