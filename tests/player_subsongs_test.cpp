// A module of three subsongs: vorn plays and writes all of them in turn, or the one that
// --subsong names, sample for sample as openmpt123 renders the same choice; the song moves
// between its subsongs.

#include "player/engine/song.h"
#include "player/view/song_text.h"
#include "tests/support/alsa_home.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/song_pcm.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>


namespace {

namespace fs = std::filesystem;

// Builds one module out of three demo tunes and checks how its subsongs are chosen, played and
// timed. The first tests run vorn on it as a file and compare the device and WAV output with
// openmpt123; the rest load the same bytes through player::loadSong and move the song directly. A
// song covers all its subsongs on one clock until playOnlySubsong picks one, after which its
// length is that of the chosen subsong. Playing a song to the end moves it, so tests that need a
// reference sound load a second copy.
std::string threeSubsongs() {
    const auto& tunes = tools::demoTunes();
    return tools::subsongModuleBytes({tunes[0], tunes[1], tunes[5]});
}

struct SubsongFiles : ::testing::Test {
    testing_support::ScratchDirectory scratch;

    void SetUp() override {
        testing_support::writeBytes(scratch.path / "three.mod", threeSubsongs());
    }

    // Standard error is kept in errors.txt in the scratch folder, where the tests of refused
    // options read it.
    int runVorn(const std::string& arguments) const {
        return testing_support::runVornIn(scratch.path, arguments, "errors.txt");
    }
};

TEST_F(SubsongFiles, TheDeviceAndTheWavFileGetWhatOpenmpt123RendersForTheSameChoice) {
    // The skip stands here and not in SetUp, so the refused options are still tested where
    // openmpt123 is missing.
    if (!testing_support::openmpt123Installed()) GTEST_SKIP() << "openmpt123 is not installed";
    const fs::path pcm = scratch.path / "played.raw";
    testing_support::routeSoundToFile(scratch.path, pcm);
    // vorn counts subsongs from 1, so --subsong 3 is the same choice as number 2 for openmpt123.
    struct Case {
        std::string vornOptions;
        std::string openmpt123Options; // which counts subsongs from 0
    };
    std::size_t allBytes = 0;
    // The case without options must stay first, as it sets allBytes, which the others are measured
    // against.
    for (const Case& choice : {Case{"", ""}, Case{"--subsong 1", "--subsong 0"},
                               Case{"--subsong 3", "--subsong 2"}}) {
        SCOPED_TRACE(choice.vornOptions);
        const auto render = testing_support::openmpt123Render(scratch.path / "three.mod",
                                                              scratch.path, choice.openmpt123Options);
        ASSERT_TRUE(render);
        fs::remove(scratch.path / "out.wav");
        ASSERT_EQ(runVorn(choice.vornOptions + " --output out.wav three.mod"), 0);
        const auto written =
            testing_support::readWave(testing_support::fileBytes(scratch.path / "out.wav"));
        ASSERT_TRUE(written);
        EXPECT_EQ(written->samples.size(), render->samples.size());
        EXPECT_TRUE(written->samples == render->samples);
        // Holds only while the first and the third tune each take less than half of the whole
        // length, which matters when other tunes are put into the module.
        if (choice.vornOptions.empty()) allBytes = written->samples.size();
        else EXPECT_LT(written->samples.size(), allBytes / 2) << "one subsong, not all";

        fs::remove(pcm);
        ASSERT_EQ(runVorn(choice.vornOptions + " three.mod"), 0);
        const std::string played = testing_support::fileBytes(pcm);
        ASSERT_GE(played.size(), render->samples.size());
        EXPECT_TRUE(played.substr(0, render->samples.size()) == render->samples);
        EXPECT_EQ(played.find_first_not_of('\0', render->samples.size()), std::string::npos)
            << "then only the silence that fills the last period";
    }
}

TEST_F(SubsongFiles, ANumberThatNamesNoSubsongIsRefusedAndNothingIsWritten) {
    // The values just outside 1 to 3, a negative one, a word, a number with a letter behind it,
    // and one too large for a 32-bit int.
    for (const std::string number : {"0", "4", "-1", "two", "1x", "99999999999"}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(runVorn("--subsong " + number + " --output out.wav three.mod"), 2);
        // The file is not removed between the rounds, so a single refused run that wrote it would
        // fail this one and those after it.
        EXPECT_FALSE(fs::exists(scratch.path / "out.wav"));
        EXPECT_NE(testing_support::fileBytes(scratch.path / "errors.txt").find("--subsong"),
                  std::string::npos);
    }
    EXPECT_EQ(runVorn("three.mod --subsong"), 2);
    EXPECT_EQ(testing_support::fileBytes(scratch.path / "errors.txt"),
              "vorn: --subsong needs a value (usage: vorn [OPTION]... MODULE...)\n");
}

using testing_support::pcmToTheEnd;

// Plays the song on from where it stands, so it is at its end afterwards. The bytes are divided by
// those of one second: rate times channels times the 4 bytes of a float.
double secondsToTheEnd(player::Song& song) {
    return static_cast<double>(pcmToTheEnd(song).size()) /
           (player::sampleRate * player::outputChannels * sizeof(float));
}

TEST(Subsongs, EveryOneIsCountedAndTheSongMovesBetweenThem) {
    player::SongLoad load = player::loadSong(threeSubsongs());
    ASSERT_TRUE(load.song.module);
    player::Song& song = load.song;
    const auto& tunes = tools::demoTunes();
    ASSERT_EQ(player::subsongCount(song), 3);
    ASSERT_EQ(song.info.subsongSeconds.size(), 3u);
    EXPECT_NEAR(song.info.subsongSeconds[1], tools::tuneSeconds(tunes[1]), 0.05);
    EXPECT_NEAR(song.info.seconds,
                tools::tuneSeconds(tunes[0]) + tools::tuneSeconds(tunes[1]) +
                    tools::tuneSeconds(tunes[5]),
                0.1)
        << "the length is that of all three";
    EXPECT_EQ(player::currentSubsong(song), 0);
    EXPECT_EQ(player::subsongLabel(player::currentSubsong(song), player::subsongCount(song)),
              "subsong 1 of 3");

    // Each subsong is one pattern of its own, in the order list's order.
    for (const int subsong : {1, 2, 0, 2}) {
        SCOPED_TRACE(subsong);
        player::goToSubsong(song, subsong);
        EXPECT_EQ(player::currentSubsong(song), subsong);
        EXPECT_EQ(player::subsongLabel(player::currentSubsong(song), player::subsongCount(song)),
                  "subsong " + std::to_string(subsong + 1) + " of 3");
        const player::SongPosition at = player::songPosition(song);
        EXPECT_EQ(at.order, subsong);
        EXPECT_EQ(at.row, 0);
    }
    // A number outside the range is brought to the nearest subsong: 7 becomes 2 and -1 becomes 0.
    player::goToSubsong(song, 7);
    EXPECT_EQ(player::currentSubsong(song), 2) << "kept within those there are";
    player::goToSubsong(song, -1);
    EXPECT_EQ(player::currentSubsong(song), 0);

    // Played on from the second, the song goes through the third and ends, and the clock
    // counts the time of all of them.
    player::goToSubsong(song, 1);
    // The clock runs over the whole module, so the start of the second subsong is at the length of
    // the first, not at 0.
    EXPECT_NEAR(player::songPosition(song).seconds, song.info.subsongSeconds[0], 0.001);
    const double rest = song.info.subsongSeconds[1] + song.info.subsongSeconds[2];
    // The decoder plays a little past each subsong's length, as the jump that ends it is found.
    EXPECT_NEAR(secondsToTheEnd(song), rest, 0.25);
    EXPECT_NEAR(player::songPosition(song).seconds, song.info.seconds, 0.15);
    EXPECT_EQ(player::currentSubsong(song), 2);
}

TEST(Subsongs, ASeekFindsItsPlaceInAnySubsongAndTheStartIsTheSongAsLoaded) {
    player::SongLoad fresh = player::loadSong(threeSubsongs());
    // The reference comes from a copy that was never moved or muted.
    const std::string whole = pcmToTheEnd(fresh.song);
    player::SongLoad load = player::loadSong(threeSubsongs());
    player::Song& song = load.song;
    // DRIFT.MOD, the second: speed 6, tempo 110, so a row lasts 6 * 2.5 / 110 s.
    const double row = 6 * 2.5 / 110;
    for (const int rows : {0, 10, 40}) {
        SCOPED_TRACE(rows);
        // Half a row is added to aim at the middle of the row, away from its edges, where rounding
        // could tip the result. For row 10 that is 10.5 * 0.136, about 1.43 s into the second
        // subsong.
        player::seekSeconds(song, song.info.subsongSeconds[0] + rows * row + row / 2);
        const player::SongPosition at = player::songPosition(song);
        EXPECT_EQ(at.order, 1);
        EXPECT_NEAR(at.row, rows, 1);
        EXPECT_EQ(player::currentSubsong(song), 1);
    }
    player::setChannelMuted(song, 1, true);
    // The first two lengths and one second more lie in the third subsong, so this seek crosses
    // from one subsong to another with the channel muted.
    player::seekSeconds(song, song.info.subsongSeconds[0] + song.info.subsongSeconds[1] + 1);
    EXPECT_EQ(player::songPosition(song).order, 2);
    EXPECT_TRUE(player::channelMuted(song, 1)) << "a muted channel stays muted in another subsong";
    // The sound is compared with the reference below, which has every channel.
    player::setChannelMuted(song, 1, false);
    for (const int orders : {-1, 1}) {
        player::seekOrders(song, orders);
        EXPECT_EQ(player::songPosition(song).order, 2) << "Up and Down stay within the subsong";
        EXPECT_EQ(player::currentSubsong(song), 2);
    }
    player::seekSeconds(song, 0);
    EXPECT_EQ(player::currentSubsong(song), 0);
    EXPECT_TRUE(pcmToTheEnd(song) == whole) << "from the start, the same sound as loaded";
}

// At another tempo the lengths are those the song takes: the sound ends where its length
// says (past it by as much as at the module's own tempo, each subsong's last block), and a
// seek by time still finds the subsong it names.
TEST(Subsongs, TheLengthsFollowTheTempo) {
    player::SongLoad plain = player::loadSong(threeSubsongs());
    const double plainLength = plain.song.info.seconds;
    // A frame is two floats, 8 bytes. The overhang is how many seconds of sound come out beyond
    // the stated length at the module's own tempo.
    const double overhang =
        static_cast<double>(pcmToTheEnd(plain.song).size()) / 8 / player::sampleRate - plainLength;
    for (const int steps : {24, -12, 7}) {
        SCOPED_TRACE(steps);
        player::SongLoad load = player::loadSong(threeSubsongs());
        player::Song& song = load.song;
        // The 5 set first must leave no trace: the steps replace the earlier value and are not
        // added to it, as the length checked below depends on the last call alone.
        player::setTempoSteps(song, 5);
        player::setTempoSteps(song, steps);
        const double factor = player::stepsFactor(steps);
        EXPECT_NEAR(song.info.seconds, plainLength / factor, 1e-9);
        const double frames = static_cast<double>(pcmToTheEnd(song).size()) / 8;
        // Allows 3 * 1024 = 3072 frames, which is 0.064 s at 48000 frames a second, or 1024 for
        // each of the three subsongs.
        EXPECT_NEAR(frames / player::sampleRate - song.info.seconds, overhang,
                    3 * 1024.0 / player::sampleRate);
        player::seekSeconds(song, song.info.subsongSeconds[0] + song.info.subsongSeconds[1] / 2);
        EXPECT_EQ(player::currentSubsong(song), 1);
        EXPECT_EQ(player::songPosition(song).order, 1);
    }
}

TEST(Subsongs, OneChosenPlaysAloneAndTheKeysChooseAnother) {
    player::SongLoad load = player::loadSong(threeSubsongs());
    player::Song& song = load.song;
    // Here a number out of range is refused, unlike in goToSubsong, which moves to the nearest
    // one.
    EXPECT_FALSE(player::playOnlySubsong(song, 3));
    EXPECT_FALSE(player::playOnlySubsong(song, -1));
    EXPECT_EQ(song.subsong, player::allSubsongs) << "a refused choice changes nothing";

    ASSERT_TRUE(player::playOnlySubsong(song, 1));
    EXPECT_EQ(song.info.seconds, song.info.subsongSeconds[1]);
    EXPECT_EQ(player::songPosition(song).order, 1);
    // With one subsong chosen, going to another changes the choice itself: the length becomes that
    // of the third, and the song ends after it.
    player::goToSubsong(song, 2);
    EXPECT_EQ(player::currentSubsong(song), 2);
    EXPECT_EQ(song.info.seconds, song.info.subsongSeconds[2]);
    EXPECT_NEAR(secondsToTheEnd(song), song.info.subsongSeconds[2], 0.15)
        << "the third alone, to its end";
}

TEST(Subsongs, AModuleOfOneSongHasOneSubsong) {
    player::SongLoad load = player::loadSong(tools::moduleBytes(tools::demoTunes()[0]));
    EXPECT_EQ(player::subsongCount(load.song), 1);
    EXPECT_EQ(
        player::subsongLabel(player::currentSubsong(load.song), player::subsongCount(load.song)),
        "")
        << "nothing to say of a single song";
    EXPECT_EQ(load.song.info.seconds, load.song.info.subsongSeconds[0]);
    // There is only subsong 0, so going to 1 stays there.
    player::goToSubsong(load.song, 1);
    EXPECT_EQ(player::currentSubsong(load.song), 0);
}

} // namespace
