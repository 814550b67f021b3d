// VORN_PLAYER's words, and the file given to that player.

#include "player/external_player.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

namespace {

using Words = std::vector<std::string>;

// Runs of blanks and tabs count as one separator, and those at either end add no empty word, so "
// xmp\t-q  -o OUT.wav " gives exactly four words.
TEST(PlayerExternalPlayer, VornPlayerIsSplitAtBlanksAndCountsOnlyWithWords) {
    EXPECT_EQ(player::externalPlayerWords("  xmp\t-q  -o OUT.wav "),
              (Words{"xmp", "-q", "-o", "OUT.wav"}));
    EXPECT_EQ(player::externalPlayerWords("/no/such/player"), Words{"/no/such/player"});
    // Blanks alone, an empty string and a null pointer all give an empty list.
    EXPECT_EQ(player::externalPlayerWords(" \t "), Words{});
    EXPECT_EQ(player::externalPlayerWords(""), Words{});
    EXPECT_EQ(player::externalPlayerWords(nullptr), Words{});
}

TEST(PlayerExternalPlayer, TheFileIsOneLastAbsoluteArgumentWhateverItHolds) {
    testing_support::ScratchDirectory scratch;
    testing_support::enter(scratch);
    // Read after entering the scratch folder, since the relative case below expects this folder in
    // front of its path.
    const std::string here = std::filesystem::current_path().string();
    const Words player{"xmp", "-q"};
    // The path stays one element of the list, so its blanks, ";" and "$" need no quoting.
    EXPECT_EQ(player::playerCommand(player, "/m/My Song; rm -rf $HOME.mod"),
              (Words{"xmp", "-q", "/m/My Song; rm -rf $HOME.mod"}));
    // A relative folder beginning with "-" would otherwise read as an option.
    EXPECT_EQ(player::playerCommand(player, "-h/SONG.MOD"),
              (Words{"xmp", "-q", here + "/-h/SONG.MOD"}));
}

} // namespace
