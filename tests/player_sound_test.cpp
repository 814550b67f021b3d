// What vorn plays, through the real ALSA library into a file (the tests' own ALSA
// configuration), and what it writes with --output: sample for sample what openmpt123, an
// independent program on the same decoder, renders for the same module.

#include "tests/support/alsa_home.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/song_pcm.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// Runs vorn in a scratch folder and compares the bytes it produces with a render by openmpt123 of
// the same module file. SetUp sends the sound of the ALSA library to the file pcm, so each module
// can be checked twice: once as played into pcm and once as written by --output. Later tests check
// the command line and the exit status instead of the samples. Since the skip sits in SetUp, it
// holds for every test of the fixture, also for those that compare no render.
struct RenderedModules : ::testing::Test {
    testing_support::ScratchDirectory scratch;
    fs::path pcm;

    void SetUp() override {
        if (!testing_support::openmpt123Installed()) GTEST_SKIP() << "openmpt123 is not installed";
        pcm = scratch.path / "played.raw";
        testing_support::routeSoundToFile(scratch.path, pcm);
    }

    int runVorn(const std::string& arguments) const {
        return testing_support::runVornIn(scratch.path, arguments);
    }
};

TEST_F(RenderedModules, ThePcmWrittenToTheDeviceAndTheWavFileEqualOpenmpt123sRender) {
    for (const tools::DemoTune& tune : tools::demoTunes()) {
        SCOPED_TRACE(tune.fileName);
        const fs::path module = scratch.path / "song.mod";
        testing_support::writeBytes(module, tools::moduleBytes(tune));
        const auto render = testing_support::openmpt123Render(module, scratch.path);
        ASSERT_TRUE(render);
        // Format 3 is the WAVE tag for IEEE float samples. With two channels of 4 bytes at 48000
        // frames a second, one second of sound is 384000 bytes.
        ASSERT_EQ(render->format, 3);
        ASSERT_EQ(render->rate, 48000u);
        ASSERT_EQ(render->channels, 2);

        // One path serves every tune of the loop, so the file of the previous tune goes first;
        // otherwise its bytes could be taken for what this run played.
        fs::remove(pcm);
        ASSERT_EQ(runVorn("song.mod"), 0);
        const std::string played = testing_support::fileBytes(pcm);
        // The device may get more than the song, but not less. The first bytes must be the render
        // itself, and the search for a byte other than zero starts right behind them; npos then
        // means only silence follows, or nothing at all. Comparing inside EXPECT_TRUE keeps a
        // failure from printing whole songs.
        ASSERT_GE(played.size(), render->samples.size());
        EXPECT_TRUE(played.substr(0, render->samples.size()) == render->samples);
        EXPECT_EQ(played.find_first_not_of('\0', render->samples.size()), std::string::npos);

        ASSERT_EQ(runVorn("--output out.wav song.mod"), 0);
        const auto written =
            testing_support::readWave(testing_support::fileBytes(scratch.path / "out.wav"));
        ASSERT_TRUE(written);
        EXPECT_EQ(written->format, 3);
        EXPECT_EQ(written->rate, 48000u);
        EXPECT_EQ(written->channels, 2);
        EXPECT_EQ(written->bits, 32);
        EXPECT_TRUE(written->samples == render->samples);
    }
}

// The tempo and pitch factors, the stereo separation and the interpolation filter change the
// sound as they change openmpt123's, sample for sample, written and played.
TEST_F(RenderedModules, PlayControlsSoundAsOpenmpt123sDo) {
    // The same option text goes to both programs, so a changed value cannot differ between them.
    const std::string controls = "--tempo 1.25 --pitch 0.8 --stereo 50 --filter 1";
    const fs::path module = scratch.path / "song.mod";
    testing_support::writeBytes(module, tools::moduleBytes(tools::demoTunes()[1]));
    const auto render = testing_support::openmpt123Render(module, scratch.path, controls);
    const auto plain = testing_support::openmpt123Render(module, scratch.path);
    ASSERT_TRUE(render && plain);
    // Without this check the test would also pass if the controls changed nothing in either
    // program.
    ASSERT_FALSE(render->samples == plain->samples);

    ASSERT_EQ(runVorn("--output out.wav " + controls + " song.mod"), 0);
    const auto written =
        testing_support::readWave(testing_support::fileBytes(scratch.path / "out.wav"));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->samples.size(), render->samples.size());
    EXPECT_TRUE(written->samples == render->samples);

    fs::remove(pcm);
    ASSERT_EQ(runVorn(controls + " song.mod"), 0);
    const std::string played = testing_support::fileBytes(pcm);
    ASSERT_GE(played.size(), render->samples.size());
    EXPECT_TRUE(played.substr(0, render->samples.size()) == render->samples);
}

TEST_F(RenderedModules, AWavFileThatCannotBeWrittenIsSaidSoWithAFailingStatus) {
    testing_support::writeBytes(scratch.path / "song.mod",
                                tools::moduleBytes(tools::demoTunes()[0]));
    // Status 1 is for a file that could not be written, status 2 for a command line that cannot be
    // used, here an --output with no name after it.
    EXPECT_EQ(runVorn("--output /no/such/folder/out.wav song.mod"), 1);
    EXPECT_EQ(runVorn("--output"), 2);
}

// Without a terminal the failure goes to standard error and names the file, as a script may
// write many.
TEST_F(RenderedModules, AWavFileThatCannotBeWrittenIsNamedOnStandardError) {
    testing_support::writeBytes(scratch.path / "song.mod",
                                tools::moduleBytes(tools::demoTunes()[0]));
    // A folder with the name of the WAV file makes the write fail even for root, whom missing
    // permissions would not stop.
    fs::create_directories(scratch.path / "taken.wav");
    // The shell expands $PWD after the cd, so HOME is the scratch folder. setsid takes the
    // controlling terminal away and the redirections the other ways to one, while timeout ends a
    // run that hangs.
    const std::string command = "cd '" + scratch.path.string() + "' && HOME=\"$PWD\" VORN_PLAYER= timeout 60 "
                                "setsid '" + VORN_PATH + "' --output taken.wav song.mod "
                                "</dev/null >/dev/null 2>errors.txt";
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_EQ(testing_support::fileBytes(scratch.path / "errors.txt"),
              "vorn: cannot write the WAV file taken.wav: Is a directory.\n"
              "What to do: choose a folder you may write to, with space left.\n");
}

TEST_F(RenderedModules, OutputMayStandAfterTheModuleAndTwoDashesEndTheOptions) {
    const std::string module = tools::moduleBytes(tools::demoTunes()[0]);
    testing_support::writeBytes(scratch.path / "song.mod", module);
    // Without the two dashes, a name that begins with a dash would look like an option.
    testing_support::writeBytes(scratch.path / "-song.mod", module);
    ASSERT_EQ(runVorn("--output first.wav song.mod"), 0);
    const std::string first = testing_support::fileBytes(scratch.path / "first.wav");
    ASSERT_FALSE(first.empty());
    for (const std::string arguments :
         {"song.mod --output other.wav", "--output other.wav -- -song.mod"}) {
        SCOPED_TRACE(arguments);
        // Removed before each run, so the second order of arguments cannot pass on the file left
        // by the first.
        fs::remove(scratch.path / "other.wav");
        EXPECT_EQ(runVorn(arguments), 0);
        EXPECT_TRUE(testing_support::fileBytes(scratch.path / "other.wav") == first);
    }
}

} // namespace
