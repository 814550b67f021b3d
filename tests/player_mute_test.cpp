// Channels switched off and on through the decoder's own interface: a muted channel sounds as
// if it had never been written, and switched on again it is back.

#include "player/song.h"
#include "tests/support/song_pcm.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>

namespace {

using testing_support::pcmToTheEnd;

player::Song songOf(const std::string& bytes) {
    player::SongLoad load = player::loadSong(bytes);
    EXPECT_TRUE(load.song.module) << load.why;
    return std::move(load.song);
}

const tools::DemoTune& tune() {
    return tools::demoTunes()[2];
}

TEST(Mute, AMutedChannelGivesThePcmOfTheModuleWrittenWithoutIt) {
    tools::ModuleVariant leadEmpty;
    leadEmpty.leadChannelEmpty = true;
    player::Song without = songOf(tools::moduleBytes(tune(), leadEmpty));
    const std::string expected = pcmToTheEnd(without);
    player::Song plain = songOf(tools::moduleBytes(tune()));
    const std::string unmuted = pcmToTheEnd(plain);
    ASSERT_NE(unmuted, expected) << "the lead channel sounds";

    player::Song song = songOf(tools::moduleBytes(tune()));
    EXPECT_TRUE(player::toggleChannelMute(song, 0));
    EXPECT_TRUE(player::channelMuted(song, 0));
    EXPECT_FALSE(player::channelMuted(song, 1));
    player::seekSeconds(song, 0); // a jump keeps the channel muted
    EXPECT_TRUE(pcmToTheEnd(song) == expected);

    // On again, by its key or by the key for every channel.
    for (const bool oneKey : {true, false}) {
        SCOPED_TRACE(oneKey);
        player::seekSeconds(song, 0);
        ASSERT_TRUE(player::channelMuted(song, 0));
        if (oneKey) EXPECT_TRUE(player::toggleChannelMute(song, 0));
        else player::unmuteAllChannels(song);
        EXPECT_FALSE(player::channelMuted(song, 0));
        EXPECT_TRUE(pcmToTheEnd(song) == unmuted);
        player::setChannelMuted(song, 0, true);
    }
}

TEST(Mute, AChannelTheModuleDoesNotHaveIsLeftAlone) {
    player::Song song = songOf(tools::moduleBytes(tune()));
    ASSERT_EQ(song.info.channels, 4);
    for (const int channel : {-1, 4, 9}) {
        SCOPED_TRACE(channel);
        EXPECT_FALSE(player::toggleChannelMute(song, channel));
        EXPECT_FALSE(player::channelMuted(song, channel));
    }
    EXPECT_TRUE(player::setChannelMuted(song, 3, true));
    EXPECT_TRUE(player::channelMuted(song, 3));
}

} // namespace
