// The now-playing screen as a user sees it in a terminal: vorn on a generated module, with
// no sound device (an ALSA configuration naming a card that is not there), so the song goes
// at the clock's pace and every field, key and end can be watched.

#include "tests/support/alsa_home.h"
#include "tests/support/demo_tunes.h"
#include "tests/support/now_playing.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/terminal_keys.h"
#include "tools/module_writer.h"
#include "tools/words_module_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::elapsedSeconds;
using testing_support::screenContains;
using testing_support::tuneNamed;

// The full cells of the progress bar.
int barCells(const testing_support::VtermScreen& screen) {
    const std::string codes = testing_support::rowCodes(screen, 16);
    return static_cast<int>(std::count(codes.begin(), codes.end(), static_cast<char>(219)));
}

struct SilentVorn : ::testing::Test {
    testing_support::ScratchDirectory scratch;
    fs::path mods;

    void SetUp() override {
        mods = scratch.path / "mods";
        fs::create_directories(mods);
        for (const tools::DemoTune& tune : tools::demoTunes())
            testing_support::writeBytes(mods / tune.fileName, tools::moduleBytes(tune));
        testing_support::routeSoundToMissingCard(scratch.path);
        tools::DemoTune seekable = testing_support::longTune(tuneNamed("DRIFT.MOD"));
        seekable.title = "long one";
        testing_support::writeBytes(mods / "LONG.MOD", tools::moduleBytes(seekable));
    }

    testing_support::PtyProgram vorn(const std::string& argument, int rows = 25) const {
        testing_support::PtyProgram program{VORN_PATH, {argument}, {}, {}, rows, 80};
        program.environment = {"HOME=" + scratch.path.string(), "VORN_PLAYER"};
        return program;
    }

    static void untilPlaying(testing_support::PtySession& session) {
        ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
            return screenContains(s, "Playing") && elapsedSeconds(s) >= 0;
        })) << testing_support::dump(session.screen);
    }
};

// Started by its DOS name, the song is named by its file's own name.
TEST_F(SilentVorn, TheScreenNamesTheSongAndSaysThatThereIsNoSound) {
    testing_support::PtySession session(vorn(mods.string() + "/SPACET~1.MOD"));
    untilPlaying(session);
    const auto& screen = session.screen;
    for (const std::string& text :
         {std::string("now playing Space Trek.mod"), (mods / "Space Trek.mod").string(),
          std::string("space trek"), std::string("ProTracker MOD"), std::string("Channels: 4"),
          std::string("lead"), std::string("bass"), std::string("noise drum"),
          std::string("/ 0:06"), std::string("No sound (open: No such file or directory)"),
          std::string("pipewire-alsa"), std::string("VORN_PLAYER"), std::string("Space Pause"),
          std::string("Esc")})
        EXPECT_TRUE(screenContains(screen, text)) << text << "\n" << testing_support::dump(screen);
    EXPECT_FALSE(screenContains(screen, "subsong")) << "a module of one song";
    testing_support::sendBytes(session, "\x1b");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
    // The key line goes whole, its last cell too.
    for (int column = 1; column <= 80; ++column)
        EXPECT_TRUE(testing_support::showsAs(testing_support::cell(screen, 25, column), ' ', 0x07))
            << column << "\n"
            << testing_support::dump(screen);
}

// By hand, a host path in UTF-8 is named in the title bar as it is spelt, not as its bytes
// read as code page 437.
TEST_F(SilentVorn, AHostNameTypedByHandIsNamedAsItIsSpelt) {
    const std::string name = "\xc3\xb1"
                             "and\xc3\xba song.mod";
    fs::copy_file(mods / "DRIFT.MOD", mods / name);
    testing_support::PtySession session(vorn((mods / name).string()));
    untilPlaying(session);
    EXPECT_NE(testing_support::rowText(session.screen, 1).find("now playing " + name),
              std::string::npos)
        << testing_support::dump(session.screen);
    testing_support::sendBytes(session, "\x1b");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
}

// A key typed before vorn has its screen (a second Enter in the list) was meant for the list:
// the song plays on. The shell waits before vorn starts, so that the key is surely typed
// ahead; Q, since the line discipline of the waiting terminal would turn Enter into 10.
TEST_F(SilentVorn, AKeyTypedBeforeTheScreenShowsIsNotTakenForTheSong) {
    testing_support::PtyProgram program = vorn(mods.string() + "/LONG.MOD");
    program.arguments = {"-c", "sleep 0.6; exec \"$0\" \"$1\"", program.path, program.arguments[0]};
    program.path = "/bin/sh";
    testing_support::PtySession session(program);
    testing_support::pumpFor(session, 100ms); // the shell has the terminal
    testing_support::sendBytes(session, "q");
    untilPlaying(session);
    EXPECT_EQ(testing_support::waitForExit(session, 500ms), -1)
        << testing_support::dump(session.screen);
    testing_support::sendBytes(session, "\x1b");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
}

// Composers write across all 31 sample names of a module without a message; more of them
// are shown than the message rows would hold one a line.
TEST_F(SilentVorn, SampleNamesBeyondTheMessageRowsAreShown) {
    std::string bytes = tools::moduleBytes(tuneNamed("DRIFT.MOD"));
    for (int sample = 3; sample < 20; ++sample) {
        const std::string name = "words " + std::to_string(sample + 1);
        bytes.replace(static_cast<std::size_t>(20 + 30 * sample), name.size(), name);
    }
    testing_support::writeBytes(mods / "NAMES.MOD", bytes);
    testing_support::PtySession session(vorn(mods.string() + "/NAMES.MOD"));
    untilPlaying(session);
    for (const char* text : {"lead", "noise drum", "words 9", "words 20"})
        EXPECT_TRUE(screenContains(session.screen, text)) << text << "\n"
                                                          << testing_support::dump(session.screen);
    EXPECT_FALSE(screenContains(session.screen, "21 ")) << "an empty slot after the last name";
    testing_support::sendBytes(session, "\x1b");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
}

TEST_F(SilentVorn, TimeAndBarMovePauseHoldsThemAndSeekingJumps) {
    testing_support::PtySession session(vorn(mods.string() + "/LONG.MOD"));
    untilPlaying(session);
    ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
        return elapsedSeconds(s) >= 1 && barCells(s) > 0;
    })) << testing_support::dump(session.screen);

    testing_support::sendBytes(session, " ");
    ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
        return screenContains(s, "Paused");
    })) << testing_support::dump(session.screen);
    const std::string held = testing_support::rowText(session.screen, 15);
    const int heldSeconds = elapsedSeconds(session.screen);
    const std::size_t sentBeforeHold = session.output.size();
    testing_support::pumpFor(session, 1200ms);
    EXPECT_EQ(session.output.size(), sentBeforeHold) << "a paused screen was sent again";
    EXPECT_EQ(testing_support::rowText(session.screen, 15), held) << "the position moved";
    EXPECT_EQ(elapsedSeconds(session.screen), heldSeconds);

    testing_support::sendBytes(session, " ");
    testing_support::sendBytes(session, "\x1b[C"); // 5 s on
    ASSERT_TRUE(testing_support::pumpUntil(session, [&](const auto& s) {
        return screenContains(s, "Playing") && elapsedSeconds(s) >= heldSeconds + 5;
    })) << testing_support::dump(session.screen);
    testing_support::sendBytes(session, "\x1b[H"); // Home: from the start
    ASSERT_TRUE(testing_support::pumpUntil(session, [&](const auto& s) {
        return elapsedSeconds(s) < heldSeconds + 2;
    })) << testing_support::dump(session.screen);
    testing_support::sendBytes(session, "+");
    EXPECT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
        return screenContains(s, "+1.0 dB");
    })) << testing_support::dump(session.screen);
    testing_support::sendBytes(session, "q");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
    EXPECT_TRUE(testing_support::modeAsFound(session));
    EXPECT_TRUE(session.screen.cursorVisible);
}

// The comma and the full stop seek 1 s, Ctrl with Left and Right 30 s, besides the 5 s of
// Left and Right; paused, the time shown after each is where the decoder went (the rows of
// this song last 0.12 s, so a seek lands on a row's start, not on the sum of the steps).
TEST_F(SilentVorn, FineAndLongSeeksShowWhereTheDecoderWent) {
    tools::DemoTune tune = testing_support::longTune(tuneNamed("DRIFT.MOD"));
    for (int i = 0; i < 4; ++i) {
        tune.melody += tune.melody;
        tune.bassLine += tune.bassLine;
    }
    testing_support::writeBytes(mods / "LONGER.MOD", tools::moduleBytes(tune));
    testing_support::PtySession session(vorn(mods.string() + "/LONGER.MOD"));
    untilPlaying(session);
    testing_support::sendBytes(session, " ");
    testing_support::sendBytes(session, "\x1b[H");
    ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
        return screenContains(s, "Paused") && elapsedSeconds(s) == 0;
    })) << testing_support::dump(session.screen);
    const struct {
        const char* name;
        std::string key;
        int shown;
    } steps[] = {
        {"full stop", ".", 1},
        {"Ctrl+Right", "\x1b[1;5C", 31},
        {"comma", ",", 30},
        {"Left", testing_support::left, 25},
        {"Ctrl+Left", "\x1b[1;5D", 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        testing_support::sendBytes(session, step.key);
        EXPECT_TRUE(testing_support::pumpUntil(session, [&](const auto& s) {
            return elapsedSeconds(s) == step.shown;
        })) << testing_support::dump(session.screen);
        EXPECT_TRUE(screenContains(session.screen, "Paused"));
    }
    testing_support::sendBytes(session, "q");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
}

TEST_F(SilentVorn, EscEnterQAndCtrlCGoBackAndTheSongsEndEndsVorn) {
    for (const char* key : {"\x1b", "\r", "Q", "\x03"}) {
        SCOPED_TRACE(key);
        testing_support::PtySession session(vorn(mods.string() + "/DRIFT.MOD"));
        untilPlaying(session);
        testing_support::sendBytes(session, key);
        EXPECT_EQ(testing_support::waitForExit(session), 0);
        EXPECT_TRUE(testing_support::modeAsFound(session));
    }
    // Near the end by seeking, then the song ends by itself.
    testing_support::PtySession session(vorn(mods.string() + "/SPACET~1.MOD"));
    untilPlaying(session);
    testing_support::sendBytes(session, "\x1b[C");
    EXPECT_EQ(testing_support::waitForExit(session, 8s), 0)
        << testing_support::dump(session.screen);
    EXPECT_TRUE(testing_support::modeAsFound(session));
}

// While a WAV file is written on the screen, the playing keys do not cut up the song or mute
// a channel, and the keys of the text rows change only the screen: the file written with
// them typed is the file written without. (A stop writes no file at all.)
TEST_F(SilentVorn, PlayingKeysLeaveAWavFileBeingWrittenWhole) {
    tools::DemoTune tune = testing_support::longTune(tuneNamed("DRIFT.MOD"));
    for (int i = 0; i < 4; ++i) {
        tune.melody += tune.melody;
        tune.bassLine += tune.bassLine;
    }
    testing_support::writeBytes(mods / "WHOLE.MOD", tools::moduleBytes(tune));
    const auto write = [&](const std::string& wav, std::string_view keys) {
        testing_support::PtyProgram program = vorn(mods.string() + "/WHOLE.MOD");
        program.arguments.insert(program.arguments.begin(),
                                 {"--output", (scratch.path / wav).string()});
        testing_support::PtySession session(program);
        if (!keys.empty()) {
            EXPECT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
                return screenContains(s, "Writing the song");
            })) << testing_support::dump(session.screen);
            testing_support::sendBytes(session, keys);
        }
        EXPECT_EQ(testing_support::waitForExit(session, 60s), 0)
            << testing_support::dump(session.screen);
        return testing_support::readWave(testing_support::fileBytes(scratch.path / wav));
    };
    const auto whole = write("whole.wav", "");
    const auto keyed = write("keyed.wav", "\x1b[H--\x1b[C\x1b[A 12<>v]\t");
    ASSERT_TRUE(whole && keyed);
    ASSERT_FALSE(keyed->samples.empty());
    EXPECT_TRUE(whole->samples == keyed->samples);
}

// Resized while it plays, the screen is drawn anew for each size: on 24 rows every row but an
// empty meter row, both key lines and both notice lines among them; below 80 x 24 the size
// needed, with the keys still at work; on a larger terminal the screen at its top left and
// the rest empty.
TEST_F(SilentVorn, AResizeWhilePlayingDrawsTheScreenForTheNewSize) {
    testing_support::PtySession session(vorn(mods.string() + "/LONG.MOD", 24));
    untilPlaying(session);
    const auto& screen = session.screen;
    const auto onTwentyFourRows = [](const testing_support::VtermScreen& s) {
        return testing_support::rowText(s, 24).starts_with(" Space Pause") &&
               testing_support::rowText(s, 23).starts_with(" N P Song") &&
               testing_support::rowText(s, 22).starts_with("Install pipewire-alsa") &&
               testing_support::rowText(s, 21).starts_with("No sound (") &&
               testing_support::rowText(s, 18).starts_with("01") &&
               testing_support::rowText(s, 1).starts_with(" vorn - now playing LONG.MOD");
    };
    EXPECT_TRUE(onTwentyFourRows(screen)) << testing_support::dump(screen);

    testing_support::resizeTerminal(session, 20, 80);
    EXPECT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
        return testing_support::rowText(s, 1).starts_with(
                   "80 x 24 needed; the terminal is 80 x 20") &&
               !screenContains(s, "Space Pause");
    })) << testing_support::dump(screen);
    testing_support::sendBytes(session, "+");
    testing_support::pumpFor(session, 200ms);

    testing_support::resizeTerminal(session, 24, 80);
    EXPECT_TRUE(testing_support::pumpUntil(session, [&](const auto& s) {
        return onTwentyFourRows(s) && screenContains(s, "Volume +1.0 dB");
    })) << "the key pressed while the terminal was too small did its work\n"
        << testing_support::dump(screen);

    testing_support::resizeTerminal(session, 30, 100);
    EXPECT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
        return testing_support::rowText(s, 25).starts_with(" Space Pause") &&
               testing_support::rowText(s, 24).starts_with(" N P Song") &&
               screenContains(s, "No sound (");
    })) << testing_support::dump(screen);
    for (int row = 1; row <= 30; ++row)
        for (int column = row > 25 ? 1 : 81; column <= 100; ++column) {
            const auto shown = testing_support::cell(screen, row, column);
            ASSERT_TRUE(shown.character == ' ' && shown.background == -1)
                << row << "," << column << "\n"
                << testing_support::dump(screen);
        }
    testing_support::sendBytes(session, "\x1b");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
}

// Stopped and continued (a job stopped from outside), the silent song goes on from where it
// was, as it would on a device, and does not jump by the time it was stopped.
TEST_F(SilentVorn, AfterAStopTheSongGoesOnFromWhereItWas) {
    testing_support::PtySession session(vorn(mods.string() + "/LONG.MOD"));
    untilPlaying(session);
    ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
        return elapsedSeconds(s) >= 1;
    })) << testing_support::dump(session.screen);
    testing_support::signalProgram(session, SIGSTOP);
    testing_support::pumpFor(session, 300ms);
    const int stoppedAt = elapsedSeconds(session.screen);
    testing_support::pumpFor(session, 3s);
    testing_support::signalProgram(session, SIGCONT);
    testing_support::pumpFor(session, 500ms);
    EXPECT_LE(elapsedSeconds(session.screen), stoppedAt + 1)
        << testing_support::dump(session.screen);
    testing_support::sendBytes(session, "\x1b");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
}

TEST_F(SilentVorn, ASignalWhilePlayingRestoresTheTerminal) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        testing_support::PtySession session(vorn(mods.string() + "/DRIFT.MOD"));
        untilPlaying(session);
        testing_support::signalProgram(session, signal);
        EXPECT_EQ(testing_support::waitForExit(session), 128 + signal);
        EXPECT_TRUE(testing_support::modeAsFound(session));
        EXPECT_TRUE(session.screen.cursorVisible);
    }
}

// The now-playing screen's rows as one text, for a pumpUntil that waits for a text.
std::function<bool(const testing_support::VtermScreen&)> shows(std::string text) {
    return [text](const auto& s) { return screenContains(s, text); };
}

TEST_F(SilentVorn, LessAndGreaterMoveBetweenTheSubsongsAndTheScreenSaysWhichPlays) {
    const auto& tunes = tools::demoTunes();
    testing_support::writeBytes(mods / "THREE.MOD",
                                tools::subsongModuleBytes({tunes[0], tunes[1], tunes[5]}));
    testing_support::PtySession session(vorn(mods.string() + "/THREE.MOD"));
    untilPlaying(session);
    EXPECT_TRUE(screenContains(session.screen, "subsong 1 of 3"))
        << testing_support::dump(session.screen);
    const double whole = tools::tuneSeconds(tunes[0]) + tools::tuneSeconds(tunes[1]) +
                         tools::tuneSeconds(tunes[5]);
    int minutes = 0;
    int seconds = 0;
    ASSERT_EQ(std::sscanf(testing_support::rowText(session.screen, 16).c_str(), "%*d:%*d / %d:%d",
                          &minutes, &seconds), 2);
    EXPECT_NEAR(minutes * 60 + seconds, whole, 1) << "the time of all three";
    const struct {
        const char* keys;
        const char* shown;
    } steps[] = {{">", "subsong 2 of 3"}, {">", "subsong 3 of 3"}, {">", "subsong 3 of 3"},
                 {"<", "subsong 2 of 3"}, {"<<<", "subsong 1 of 3"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.keys);
        testing_support::sendBytes(session, step.keys);
        EXPECT_TRUE(testing_support::pumpUntil(session, shows(step.shown)))
            << testing_support::dump(session.screen);
    }
    // The second subsong starts where the first one's time ends.
    testing_support::sendBytes(session, ">");
    ASSERT_TRUE(testing_support::pumpUntil(session, shows("subsong 2 of 3")));
    EXPECT_GE(elapsedSeconds(session.screen), static_cast<int>(tools::tuneSeconds(tunes[0])) - 1)
        << testing_support::dump(session.screen);
    testing_support::sendBytes(session, "\x1b");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
}

// 31 names of 22 characters, a MOD's longest: each is shown whole, three columns of eight
// rows a page, the rest a PgDn away; Tab keeps to the texts the module has.
TEST_F(SilentVorn, EverySampleNameIsShownWholeAndPgDnAndPgUpReachThemAll) {
    tools::ModuleVariant named;
    for (int i = 1; i <= 31; ++i) {
        std::string name = "sample " + std::to_string(i) + " of the long names";
        name.resize(22, '.');
        named.sampleNames.push_back(name);
    }
    testing_support::writeBytes(mods / "NAMED.MOD", tools::moduleBytes(tuneNamed("DRIFT.MOD"), named));
    testing_support::PtySession session(vorn(mods.string() + "/NAMED.MOD"));
    untilPlaying(session);
    const auto pageShows = [&](int first, int last, const char* title) {
        EXPECT_TRUE(testing_support::pumpUntil(session, shows(title)))
            << title << "\n" << testing_support::dump(session.screen);
        for (int i = 1; i <= 31; ++i) {
            const std::string text = (i < 10 ? " " : "") + std::to_string(i) + " " +
                                     named.sampleNames[static_cast<std::size_t>(i - 1)];
            EXPECT_EQ(screenContains(session.screen, text), i >= first && i <= last)
                << text << "\n" << testing_support::dump(session.screen);
        }
    };
    pageShows(1, 24, "Samples  page 1 of 2");
    testing_support::sendBytes(session, testing_support::pageDown);
    pageShows(25, 31, "Samples  page 2 of 2");
    // Through the list and the info, back to the only text there is, from its start.
    testing_support::sendBytes(session, testing_support::pageDown + "\t\t\t");
    pageShows(1, 24, "Samples  page 1 of 2");
    testing_support::sendBytes(session, testing_support::pageDown + testing_support::pageUp);
    testing_support::pumpFor(session, 200ms);
    pageShows(1, 24, "Samples  page 1 of 2");
    testing_support::sendBytes(session, "\x1b");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
}

// Tab shows in turn the message, the instrument names and the sample names, each from its
// start, then the play list and the song's facts; names of 25 characters, the longest the
// library gives for this format, stay whole.
TEST_F(SilentVorn, TabGoesThroughTheMessageTheInstrumentsTheSamplesTheListAndTheInfo) {
    tools::ModuleWords words;
    for (int i = 1; i <= 12; ++i)
        words.message += "greetings line " + std::to_string(i) + "\n";
    const auto names = [](const std::string& what, int count) {
        std::vector<std::string> all;
        for (int i = 1; i <= count; ++i) {
            std::string name = what + " " + std::to_string(i) + " named at length";
            name.resize(25, '=');
            all.push_back(name);
        }
        return all;
    };
    words.instrumentNames = names("instrument", 20);
    words.sampleNames = names("sample", 3);
    testing_support::writeBytes(mods / "WORDS.IT", tools::wordsModuleBytes(words));
    testing_support::PtySession session(vorn(mods.string() + "/WORDS.IT"));
    untilPlaying(session);
    const struct {
        const char* keys;
        const char* title;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
    } steps[] = {
        {"", "Message  page 1 of 2", {"greetings line 1", "greetings line 8"}, {"greetings line 9"}},
        {"\x1b[6~", "Message  page 2 of 2", {"greetings line 12"}, {"greetings line 2 "}},
        {"\t", "Instruments  page 1 of 2",
         {" 1 " + words.instrumentNames[0], "16 " + words.instrumentNames[15]},
         {"17 " + words.instrumentNames[16], "greetings"}},
        {"\x1b[6~", "Instruments  page 2 of 2", {"20 " + words.instrumentNames[19]}, {}},
        {"\t", "Samples", {" 1 " + words.sampleNames[0], " 3 " + words.sampleNames[2]},
         {"instrument"}},
        {"\t", "Play list", {"WORDS.IT", "words"}, {"sample"}},
        {"\t", "Info", {"Impulse Tracker", "Subsong:"}, {"CHIPTUNE.MOD"}},
        {"\t", "Message  page 1 of 2", {"greetings line 1"}, {"Subsong:"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.title);
        testing_support::sendBytes(session, step.keys);
        ASSERT_TRUE(testing_support::pumpUntil(session, shows(step.title)))
            << testing_support::dump(session.screen);
        for (const std::string& text : step.shown)
            EXPECT_TRUE(screenContains(session.screen, text))
                << text << "\n" << testing_support::dump(session.screen);
        for (const std::string& text : step.hidden)
            EXPECT_FALSE(screenContains(session.screen, text))
                << text << "\n" << testing_support::dump(session.screen);
    }
    testing_support::sendBytes(session, "\x1b");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
}

// Keys 1-9 and 0 switch channels 1-10 off and on, * every one back on; a muted channel's
// meter says so in grey.
TEST_F(SilentVorn, TheMeterOfAMutedChannelShowsThatItIsMuted) {
    testing_support::PtySession session(vorn(mods.string() + "/LONG.MOD"));
    untilPlaying(session);
    const auto mutedMeters = [](const testing_support::VtermScreen& screen) {
        std::string muted;
        for (int meter = 0; meter < 4; ++meter) {
            const int column = meter * 10 + 3;
            const bool says = testing_support::rowCodes(screen, 18).substr(
                                  static_cast<std::size_t>(column - 1), 7) == " muted " &&
                              testing_support::visibleAttributeOf(
                                  testing_support::cell(screen, 18, column + 1)) == 0x08;
            muted += says ? 'm' : '-';
        }
        return muted;
    };
    const struct {
        const char* keys;
        const char* muted; // meters 1-4
    } steps[] = {{"1", "m---"}, {"3", "m-m-"}, {"1", "--m-"},  {"0", "--m-"},
                 {"24", "-mmm"}, {"*", "----"}, {"4", "---m"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.keys);
        testing_support::sendBytes(session, step.keys);
        EXPECT_TRUE(testing_support::pumpUntil(session, [&](const auto& s) {
            return mutedMeters(s) == step.muted;
        })) << mutedMeters(session.screen) << "\n" << testing_support::dump(session.screen);
    }
    testing_support::sendBytes(session, "\x1b");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
}

// V shows the pattern being played: rows numbered, the playing one marked and highlighted,
// its number the row the position line says; [ and ] move the channels shown.
TEST_F(SilentVorn, VShowsThePatternWithThePlayingRowMarkedAndTheBracketsMoveTheChannels) {
    // 8 channels: a row holds five MOD cells ("C-2 01 .. ...", 13 cells and a blank apart).
    testing_support::writeBytes(
        mods / "WIDE.MOD",
        testing_support::widenedModule(
            tools::moduleBytes(testing_support::longTune(tuneNamed("DRIFT.MOD"))), 2));
    testing_support::PtySession session(vorn(mods.string() + "/WIDE.MOD"));
    untilPlaying(session);
    testing_support::sendBytes(session, " v"); // paused, so that the rows hold still
    ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
        return screenContains(s, "Paused") && screenContains(s, "Pattern 0  channels 1-5 of 8");
    })) << testing_support::dump(session.screen);
    const auto& screen = session.screen;
    int row = -1;
    ASSERT_EQ(std::sscanf(testing_support::rowText(screen, 15).c_str(),
                          "Order %*d/%*d Pattern %*d Row %d", &row), 1);
    // The playing row stands fourth of the eight, marked and highlighted.
    char number[16];
    std::snprintf(number, sizeof number, " %2d>", row);
    EXPECT_EQ(testing_support::rowText(screen, 9).substr(0, 4), number)
        << testing_support::dump(screen);
    EXPECT_EQ(testing_support::attributeOf(testing_support::cell(screen, 9, 10)), 0x1f);
    EXPECT_EQ(testing_support::attributeOf(testing_support::cell(screen, 8, 10)), 0x07);
    if (row >= 3) {
        std::snprintf(number, sizeof number, " %2d ", row - 3);
        EXPECT_EQ(testing_support::rowText(screen, 6).substr(0, 4), number);
    }
    // Paused, the rows hold still and nothing is sent.
    const std::size_t sent = session.output.size();
    testing_support::pumpFor(session, 600ms);
    EXPECT_EQ(session.output.size(), sent) << "a paused pattern view was sent again";
    const auto cellOfColumn = [&](int column) {
        return testing_support::rowText(screen, 9).substr(static_cast<std::size_t>(4 + 14 * column), 13);
    };
    const std::string second = cellOfColumn(1);
    const struct {
        const char* keys;
        const char* shown;
    } steps[] = {{"]", "channels 2-6 of 8"}, {"]]]]", "channels 4-8 of 8"},
                 {"[", "channels 3-7 of 8"}, {"[[[[", "channels 1-5 of 8"}, {"]", "channels 2-6 of 8"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.keys);
        testing_support::sendBytes(session, step.keys);
        EXPECT_TRUE(testing_support::pumpUntil(session, shows(step.shown)))
            << testing_support::dump(screen);
    }
    EXPECT_EQ(cellOfColumn(0), second) << "channel 2 first";
    // V again: the names.
    testing_support::sendBytes(session, "V");
    EXPECT_TRUE(testing_support::pumpUntil(session, shows("noise drum")))
        << testing_support::dump(screen);
    testing_support::sendBytes(session, "\x1b");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
}

} // namespace
