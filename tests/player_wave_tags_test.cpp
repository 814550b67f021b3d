// The tags of the WAV files vorn writes: a LIST/INFO chunk before the samples that a reader
// written elsewhere (ffprobe) finds as well as this test's own, the samples as they were.

#include "player/engine/song.h"
#include "player/files/wave_file.h"
#include "tests/support/alsa_home.h"
#include "tests/support/command_output.h"
#include "tests/support/files.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/song_pcm.h"
#include "tools/module_writer.h"
#include "tools/words_module_writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Tags = std::map<std::string, std::string>;

// The texts of the LIST/INFO chunk that comes before the data chunk, by their ids; what
// follows data is not looked at, as a stream's data has no end.
Tags infoBeforeData(std::string_view bytes) {
    Tags tags;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string_view id = bytes.substr(at, 4);
        const std::size_t size = testing_support::littleEndian(bytes, at + 4, 4);
        if (id == "data") break;
        if (id == "LIST" && bytes.substr(at + 8, 4) == "INFO") {
            for (std::size_t text = at + 12; text + 8 <= at + 8 + size;) {
                const std::size_t length = testing_support::littleEndian(bytes, text + 4, 4);
                const std::string_view value = bytes.substr(text + 8, length);
                EXPECT_EQ(value.back(), '\0');
                tags[std::string(bytes.substr(text, 4))] = value.substr(0, value.find('\0'));
                text += 8 + length + (length & 1);
            }
        }
        at += 8 + size + (size & 1);
    }
    return tags;
}

// ffprobe's names for the tags, as it reads the file.
Tags ffprobeTags(const fs::path& file) {
    const std::string command = "timeout 30 ffprobe -v error -show_entries format_tags "
                                "-of default=noprint_wrappers=1 '" + file.string() + "' 2>&1";
    Tags tags;
    const std::string text = testing_support::commandOutput(command);
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const std::size_t equals = line.find('=');
        if (line.starts_with("TAG:") && equals != std::string::npos)
            tags[line.substr(4, equals - 4)] = line.substr(equals + 1);
        start = end + 1;
    }
    return tags;
}

bool ffprobeInstalled() {
    return std::system("ffprobe -version >/dev/null 2>&1") == 0;
}

struct WaveTags : ::testing::Test {
    testing_support::ScratchDirectory scratch;
    void SetUp() override {
        if (!ffprobeInstalled()) GTEST_SKIP() << "ffprobe is not installed";
    }
};

// Every tag, of odd and even lengths (a chunk is padded to an even size), UTF-8 included,
// into a file and into a stream: both readers find them, and the samples are those given.
TEST_F(WaveTags, EveryTagIsReadBackAndTheSamplesStayAsTheyWere) {
    const player::WaveTags tags{"Tîtle of five", "Ann Artist", "odd", "tracker (via vorn)"};
    std::vector<float> samples(2 * 300);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(i % 97) / 97.0f - 0.5f;
    const std::string frames(reinterpret_cast<const char*>(samples.data()),
                             samples.size() * sizeof(float));
    for (const bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "stream" : "file");
        const fs::path path = scratch.path / "tagged.wav";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        player::WaveFile wave;
        player::startWaveFile(wave, fd, stream, 0, tags);
        player::appendFrames(wave, samples.data(), samples.size() / 2);
        ASSERT_EQ(player::sendPending(wave, std::chrono::milliseconds(100)),
                  player::SendResult::sent);
        ASSERT_TRUE(player::finishWaveFile(wave));
        ::close(fd);

        const std::string bytes = testing_support::fileBytes(path);
        EXPECT_EQ(infoBeforeData(bytes), (Tags{{"INAM", tags.title},
                                               {"IART", tags.artist},
                                               {"ICMT", tags.comment},
                                               {"ISFT", tags.software}}));
        const auto read = testing_support::readWave(bytes);
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->samples == frames);
        // The sizes of a file that can seek count the tags.
        if (!stream) {
            EXPECT_EQ(testing_support::littleEndian(bytes, 4, 4), bytes.size() - 8);
        }
        EXPECT_EQ(ffprobeTags(path), (Tags{{"title", tags.title},
                                           {"artist", tags.artist},
                                           {"comment", tags.comment},
                                           {"encoder", tags.software}}));
    }
}

// vorn --output: the module's title, the first line of its message, the tracker via vorn;
// no artist where the format keeps none, and a module without a message has no comment. A
// stream carries the same tags.
TEST_F(WaveTags, VornWritesTheSongsTitleMessageAndTracker) {
    tools::ModuleWords words;
    words.message = "First line of the message\nsecond line\n";
    testing_support::writeBytes(scratch.path / "words.it", tools::wordsModuleBytes(words));
    const tools::DemoTune& tune = tools::demoTunes()[0];
    const std::string mod = tools::moduleBytes(tune);
    testing_support::writeBytes(scratch.path / "song.mod", mod);
    testing_support::routeSoundToMissingCard(scratch.path);

    ASSERT_EQ(testing_support::runVornIn(scratch.path, "--output out.wav song.mod"), 0);
    const fs::path written = scratch.path / "out.wav";
    player::SongLoad load = player::loadSong(mod);
    ASSERT_TRUE(load.song.module);
    const std::string software = load.song.info.tracker + " (via vorn " PROJECT_VERSION_TEXT ")";
    EXPECT_EQ(infoBeforeData(testing_support::fileBytes(written)),
              (Tags{{"INAM", load.song.info.title}, {"ISFT", software}}));
    EXPECT_EQ(ffprobeTags(written), (Tags{{"title", load.song.info.title}, {"encoder", software}}));
    const auto read = testing_support::readWave(testing_support::fileBytes(written));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->samples == testing_support::pcmToTheEnd(load.song));

    const fs::path streamed = scratch.path / "streamed.wav";
    const std::string pipe = "cd '" + scratch.path.string() + "' && HOME='" +
                             scratch.path.string() + "' VORN_PLAYER= timeout 60 setsid '" +
                             VORN_PATH + "' --output - words.it </dev/null 2>/dev/null | cat >'" +
                             streamed.string() + "'";
    ASSERT_EQ(std::system(pipe.c_str()), 0);
    EXPECT_EQ(testing_support::littleEndian(testing_support::fileBytes(streamed), 4, 4),
              0xFFFFFFFFu);
    EXPECT_EQ(infoBeforeData(testing_support::fileBytes(streamed))["ICMT"],
              "First line of the message");
    EXPECT_EQ(ffprobeTags(streamed)["comment"], "First line of the message");
}

} // namespace
