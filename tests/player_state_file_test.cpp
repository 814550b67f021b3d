// The state vorn remembers between runs: where its file is, that what is written is read back,
// and that a missing, unreadable or broken file gives the defaults instead of a failure.

#include "player/files/player_state.h"
#include "tests/support/files.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using player::PlayerState;
using player::SongEnd;

TEST(StateFile, ItsPathFollowsXdgStateHomeAndElseHome) {
    struct Case {
        const char* xdgStateHome;
        const char* home;
        fs::path expected;
    };
    for (const Case& where : {
             Case{"/x/state", "/home/me", "/x/state/vorn/state"},
             Case{nullptr, "/home/me", "/home/me/.local/state/vorn/state"},
             Case{"", "/home/me", "/home/me/.local/state/vorn/state"},
             Case{"relative/state", "/home/me", "/home/me/.local/state/vorn/state"},
             Case{nullptr, nullptr, {}},
             Case{nullptr, "", {}},
             Case{"relative", "relative", {}},
         }) {
        SCOPED_TRACE(std::string(where.xdgStateHome ? where.xdgStateHome : "(unset)") + " " +
                     (where.home ? where.home : "(unset)"));
        EXPECT_EQ(player::stateFilePath(where.xdgStateHome, where.home), where.expected);
    }
}

TEST(StateFile, WhatIsWrittenIsReadBackAndNoOtherFileStaysBehind) {
    testing_support::ScratchDirectory home;
    const fs::path path = player::stateFilePath(nullptr, home.path.c_str());
    EXPECT_EQ(player::readPlayerState(path), PlayerState{}) << "no file yet";
    for (const PlayerState state : {PlayerState{-250, SongEnd::shuffle},
                                    PlayerState{300, SongEnd::repeatList},
                                    PlayerState{1200, SongEnd::repeat},
                                    PlayerState{-3000, SongEnd::playOn}, PlayerState{}}) {
        SCOPED_TRACE(state.gainMillibel);
        ASSERT_TRUE(player::writePlayerState(path, state)) << "the folders are made";
        EXPECT_EQ(player::readPlayerState(path), state);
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
    for (const Case& file : {
             Case{"", {}},
             Case{std::string("\0\xff\x01garbage", 10), {}},
             Case{"volume_millibel=abc\nsong_end=sideways\n", {}},
             Case{"volume_millibel=99999\n", {}},
             Case{"volume_millibel=-300x\n", {}},
             Case{"volume_millibel=-300", {-300, SongEnd::backToList}},
             Case{"song_end=repeat\nvolume_millibel=\n", {0, SongEnd::repeat}},
             Case{"other=1\nvolume_millibel=400\nsong_end=play_on\n", {400, SongEnd::playOn}},
             Case{"song_end=repeat_list\n", {0, SongEnd::repeatList}},
             Case{std::string(100000, 'x') + "\nsong_end=shuffle\n", {}},
         }) {
        SCOPED_TRACE(file.content.substr(0, 40));
        testing_support::writeBytes(path, file.content);
        EXPECT_EQ(player::readPlayerState(path), file.expected);
    }
    fs::remove(path);
    fs::create_directory(path);
    EXPECT_EQ(player::readPlayerState(path), PlayerState{}) << "a folder in its place";
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(player::readPlayerState(path), PlayerState{}) << "a pipe, not waited on";
    EXPECT_EQ(player::readPlayerState({}), PlayerState{}) << "no path at all";
}

TEST(StateFile, AStateThatCannotBeWrittenLeavesTheOldFileAsItWas) {
    testing_support::ScratchDirectory home;
    const fs::path path = home.path / "vorn" / "state";
    ASSERT_TRUE(player::writePlayerState(path, {-100, SongEnd::repeat}));
    const std::string old = testing_support::fileBytes(path);
    // The new file cannot be made beside the old one (a folder has its name), as in a folder
    // the user may not write to, which root could write to anyway.
    const fs::path newFile = path.string() + "." + std::to_string(::getpid()) + ".new";
    fs::create_directory(newFile);
    EXPECT_FALSE(player::writePlayerState(path, {500, SongEnd::shuffle}));
    EXPECT_EQ(testing_support::fileBytes(path), old);
    fs::remove(newFile);
    // A file where the folder should be: the folder cannot be made.
    testing_support::writeBytes(home.path / "blocked", "");
    EXPECT_FALSE(player::writePlayerState(home.path / "blocked" / "vorn" / "state", {}));
    EXPECT_FALSE(player::writePlayerState({}, {}));
    EXPECT_EQ(player::readPlayerState(path), (PlayerState{-100, SongEnd::repeat}));
}

TEST(StateFile, MTurnsThroughTheFiveEndsWithTheirNames) {
    std::vector<std::string> names;
    SongEnd end = SongEnd::backToList;
    for (int i = 0; i < 6; ++i) {
        names.push_back(player::songEndName(end));
        end = player::nextSongEnd(end);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Back to the list", "Play on", "Repeat", "Shuffle",
                                               "Repeat the list", "Back to the list"}));
}

} // namespace
