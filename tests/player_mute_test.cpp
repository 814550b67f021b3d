// Channels switched off and on through the decoder's own interface: a muted channel sounds as
// if it had never been written, and switched on again it is back; key 1 on vorn's screen
// does it to what reaches the device.

#include "player/engine/song.h"
#include "tests/support/alsa_home.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/song_pcm.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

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

// The song written with its lead channel empty, the whole of it, is what the device gets
// after key 1 and Home (a jump to the start, which drops what the device still held): the
// device is a FIFO that is not read until the screen shows the channel muted, so that the
// song cannot have ended before the keys came.
TEST(Mute, KeyOneOnTheScreenMutesChannelOneOnTheDevice) {
    tools::ModuleVariant leadEmpty;
    leadEmpty.leadChannelEmpty = true;
    player::Song without = songOf(tools::moduleBytes(tune(), leadEmpty));
    std::string expected = pcmToTheEnd(without);
    testing_support::ScratchDirectory scratch;
    const auto fifo = scratch.path / "device.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    testing_support::routeSoundToFile(scratch.path, fifo);
    testing_support::writeBytes(scratch.path / "song.mod", tools::moduleBytes(tune()));
    testing_support::PtyProgram program{VORN_PATH, {(scratch.path / "song.mod").string()}, {}, {},
                                        25, 80};
    program.environment = {"HOME=" + scratch.path.string(), "VORN_PLAYER"};
    testing_support::PtySession session(program);
    ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
        return testing_support::screenContains(s, "Playing");
    })) << testing_support::dump(session.screen);
    testing_support::sendBytes(session, "1\x1b[H");
    ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
        return testing_support::rowCodes(s, 18).substr(2, 7) == " muted ";
    })) << testing_support::dump(session.screen);

    // Everything the device gets until vorn ends, the screen kept read meanwhile.
    std::string played;
    std::vector<char> buffer(1 << 16);
    const auto limit = std::chrono::steady_clock::now() + 30s;
    int status = -1;
    while (std::chrono::steady_clock::now() < limit) {
        const ssize_t count = ::read(reader, buffer.data(), buffer.size());
        if (count > 0) {
            played.append(buffer.data(), static_cast<std::size_t>(count));
            continue;
        }
        status = testing_support::waitForExit(session, 1ms);
        if (status != -1) break;
        pollfd wait{reader, POLLIN, 0};
        ::poll(&wait, 1, 5);
    }
    while (true) {
        const ssize_t count = ::read(reader, buffer.data(), buffer.size());
        if (count <= 0) break;
        played.append(buffer.data(), static_cast<std::size_t>(count));
    }
    ::close(reader);
    EXPECT_EQ(status, 0) << testing_support::dump(session.screen);

    // What came before the keys, then the muted song whole, then the silence that fills the
    // last period. The first moments after the jump also carry the fade of the notes that
    // were sounding (the decoder ramps a cut note down, over some ms), so the comparison
    // starts a tenth of a second in.
    const auto trimmed = [](std::string& pcm) { pcm.erase(pcm.find_last_not_of('\0') + 1); };
    trimmed(played);
    trimmed(expected);
    ASSERT_GE(played.size(), expected.size());
    constexpr std::size_t fadeBytes =
        player::sampleRate / 10 * player::outputChannels * sizeof(float);
    const std::size_t start = played.size() - expected.size();
    EXPECT_TRUE(played.compare(start + fadeBytes, std::string::npos, expected, fadeBytes) == 0);
}

} // namespace
