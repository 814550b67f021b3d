// Choosing the player: VORN_PLAYER's words, else the first known player found on PATH.

#include "player/external_player.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

struct PathFolders : ::testing::Test {
    fs::path root;
    void SetUp() override {
        char name[] = "/tmp/vorn_player_XXXXXX";
        root = ::mkdtemp(name);
        fs::create_directories(root / "a");
        fs::create_directories(root / "b");
    }
    void TearDown() override { fs::remove_all(root); }
    void makeFile(const fs::path& path, fs::perms permissions) {
        std::ofstream(path) << "#!/bin/sh\n";
        fs::permissions(path, permissions);
    }
    std::string pathList() const { return (root / "a").string() + ":" + (root / "b").string(); }
};

TEST_F(PathFolders, FindsOnlyExecutableRegularFilesInTheListedFolders) {
    makeFile(root / "a" / "plain", fs::perms::owner_read);
    makeFile(root / "b" / "plain", fs::perms::owner_all);
    fs::create_directories(root / "a" / "folder");
    makeFile(root / "b" / "tool", fs::perms::owner_all);
    EXPECT_EQ(player::findOnPath("plain", pathList()), (root / "b" / "plain").string());
    EXPECT_EQ(player::findOnPath("tool", pathList()), (root / "b" / "tool").string());
    EXPECT_EQ(player::findOnPath("folder", pathList()), std::nullopt);
    EXPECT_EQ(player::findOnPath("missing", pathList()), std::nullopt);
    EXPECT_EQ(player::findOnPath("tool", ""), std::nullopt);
}

TEST_F(PathFolders, KnownPlayersAreTriedInOrder) {
    EXPECT_TRUE(player::choosePlayer(nullptr, pathList()).words.empty());
    makeFile(root / "b" / "mikmod", fs::perms::owner_all);
    EXPECT_EQ(player::choosePlayer(nullptr, pathList()).words, (Words{"mikmod", "-p", "0"}));
    makeFile(root / "b" / "xmp", fs::perms::owner_all);
    EXPECT_EQ(player::choosePlayer(nullptr, pathList()).words, Words{"xmp"});
    makeFile(root / "b" / "openmpt123", fs::perms::owner_all);
    const player::PlayerChoice choice = player::choosePlayer(nullptr, pathList());
    EXPECT_EQ(choice.words, Words{"openmpt123"});
    EXPECT_FALSE(choice.fromEnvironment);
}

TEST_F(PathFolders, VornPlayerWinsWhenItHoldsWords) {
    makeFile(root / "a" / "xmp", fs::perms::owner_all);
    const player::PlayerChoice set = player::choosePlayer("  xmp\t-q  -o OUT.wav ", pathList());
    EXPECT_EQ(set.words, (Words{"xmp", "-q", "-o", "OUT.wav"}));
    EXPECT_TRUE(set.fromEnvironment);
    // Not checked against PATH: a missing program is reported when it fails to start.
    EXPECT_EQ(player::choosePlayer("/no/such/player", "").words, Words{"/no/such/player"});
    EXPECT_EQ(player::choosePlayer(" \t ", pathList()).words, Words{"xmp"});
    EXPECT_EQ(player::choosePlayer("", pathList()).words, Words{"xmp"});
}

TEST(PlayerPlayer, TheFileIsOneLastArgumentWhateverItHolds) {
    const player::PlayerChoice player{{"mikmod", "-p", "0"}, false};
    EXPECT_EQ(player::playerCommand(player, "/m/My Song; rm -rf $HOME.mod"),
              (Words{"mikmod", "-p", "0", "/m/My Song; rm -rf $HOME.mod"}));
    EXPECT_EQ(player::knownPlayerPackages(), "openmpt123, xmp or mikmod");
}

} // namespace
