// Songs levelled to one loudness: --output --level renders measure -18 LUFS whatever the
// module's own loudness, a song whose peaks would go above -1 dBFS is levelled only as far
// as they allow, and L on the screen turns the levelling on and off and is remembered.

#include "player/engine/loudness.h"
#include "tests/support/alsa_home.h"
#include "tests/support/demo_tunes.h"
#include "tests/support/files.h"
#include "tests/support/index_files.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/short_songs.h"
#include "tests/support/wave_loudness.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::screenContains;
using testing_support::WaveLoudness;

// A sample's rounding to whole millibel leaves the peak at most this far above the ceiling.
constexpr double peakTolerance = 0.01;

struct Levelling : ::testing::Test {
    testing_support::ScratchDirectory scratch;

    void SetUp() override { testing_support::routeSoundToMissingCard(scratch.path); }

    int runVorn(const std::string& arguments) const {
        const std::string command = "cd '" + scratch.path.string() + "' && HOME='" +
                                    scratch.path.string() + "' VORN_PLAYER= timeout 60 setsid '" +
                                    VORN_PATH + "' " + arguments + " </dev/null >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    WaveLoudness renderLoudness(const std::string& arguments, const std::string& module) const {
        fs::remove(scratch.path / "out.wav");
        EXPECT_EQ(runVorn(arguments + " --output out.wav " + module), 0) << arguments;
        const auto wave = testing_support::readWave(testing_support::fileBytes(scratch.path / "out.wav"));
        EXPECT_TRUE(wave) << arguments << " " << module;
        return wave ? testing_support::waveLoudness(*wave) : WaveLoudness{};
    }

    testing_support::PtyProgram vorn(std::vector<std::string> arguments) const {
        testing_support::PtyProgram program{VORN_PATH, std::move(arguments), {}, scratch.path.string(), 25, 80};
        program.environment = {"HOME=" + scratch.path.string(), "VORN_PLAYER"};
        return program;
    }

    std::string stateText() const {
        return testing_support::fileBytes(scratch.path / ".local/state/vorn/state");
    }
};

// The same tune at full volume and 12 dB softer: apart as written, both at -18 LUFS
// levelled, their peaks under the ceiling, whatever the stereo separation.
TEST_F(Levelling, TwoModulesTwelveDecibelsApartBothRenderAtTheTargetLoudness) {
    const tools::DemoTune tune = testing_support::tuneNamed("bounce.mod");
    testing_support::writeBytes(scratch.path / "loud.mod", tools::moduleBytes(tune));
    tools::ModuleVariant soft;
    soft.volumeDivisor = 4;
    testing_support::writeBytes(scratch.path / "soft.mod", tools::moduleBytes(tune, soft));

    const WaveLoudness loud = renderLoudness("", "loud.mod");
    const WaveLoudness quiet = renderLoudness("", "soft.mod");
    EXPECT_NEAR(loud.lufs - quiet.lufs, 12.0, 0.5) << "the modules as written";
    // The stereo separation changes a module's loudness by 2 LU and more: each song is
    // measured as it is to play.
    for (const char* options : {"--level", "--level --stereo 200", "--level --stereo 0"})
        for (const char* module : {"loud.mod", "soft.mod"}) {
            SCOPED_TRACE(std::string(options) + " " + module);
            const WaveLoudness levelled = renderLoudness(options, module);
            EXPECT_NEAR(levelled.lufs, player::levelTargetLufs, 0.5);
            EXPECT_LE(levelled.peakDb, player::levelPeakCeilingDbfs + peakTolerance);
        }
    // Both in one file, end to end: each song levelled on its own.
    fs::remove(scratch.path / "both.wav");
    ASSERT_EQ(runVorn("--level --output both.wav loud.mod soft.mod"), 0);
    const auto both = testing_support::readWave(testing_support::fileBytes(scratch.path / "both.wav"));
    ASSERT_TRUE(both);
    const std::size_t half = both->samples.size() / 2;
    for (const std::string& part : {both->samples.substr(0, half), both->samples.substr(half)}) {
        testing_support::WaveData song = *both;
        song.samples = part;
        EXPECT_NEAR(testing_support::waveLoudness(song).lufs, player::levelTargetLufs, 0.5);
    }
}

// A song's figures go into the index, and are taken from there the next time: a loudness
// changed there by hand changes the gain by as much; a file changed since is measured anew.
TEST_F(Levelling, TheFiguresAreKeptInTheIndexAndTakenFromThere) {
    const fs::path indexPath = scratch.path / ".cache/vorn/index.sqlite";
    const fs::path module = scratch.path / "song.mod";
    testing_support::writeBytes(module, tools::moduleBytes(testing_support::tuneNamed("bounce.mod")));
    const WaveLoudness first = renderLoudness("--level", "song.mod");
    EXPECT_NEAR(first.lufs, player::levelTargetLufs, 0.5);
    const auto entry = testing_support::indexedEntry(indexPath, module);
    ASSERT_TRUE(entry);
    ASSERT_TRUE(entry->facts.loudness && entry->facts.peak);
    const WaveLoudness plain = renderLoudness("", "song.mod");
    EXPECT_NEAR(*entry->facts.loudness, plain.lufs, 0.1);
    EXPECT_NEAR(*entry->facts.peak, plain.peakDb, 0.1);

    ASSERT_TRUE(testing_support::RawDatabase(indexPath).run("UPDATE songs SET loudness = loudness - 6"));
    EXPECT_NEAR(renderLoudness("--level", "song.mod").lufs, player::levelTargetLufs + 6, 0.5)
        << "the index's figure, not a new measure";
    // Written again (a new modification time): the index's entry no longer holds.
    ::utimensat(AT_FDCWD, module.c_str(), nullptr, 0);
    EXPECT_NEAR(renderLoudness("--level", "song.mod").lufs, player::levelTargetLufs, 0.5);
}

// An index of the version before the peak was kept gets its column in place, and its
// entries stay.
TEST_F(Levelling, AnIndexWithoutThePeakIsUpgradedInPlace) {
    const fs::path indexPath = scratch.path / ".cache/vorn/index.sqlite";
    fs::create_directories(indexPath.parent_path());
    testing_support::writeBytes(scratch.path / "song.mod",
                                tools::moduleBytes(testing_support::tuneNamed("bounce.mod")));
    {
        const testing_support::RawDatabase database(indexPath);
        ASSERT_TRUE(database.run(
            "CREATE TABLE songs (path TEXT PRIMARY KEY, size INTEGER NOT NULL,"
            " modified_ns INTEGER NOT NULL, inode INTEGER NOT NULL, format TEXT NOT NULL,"
            " format_name TEXT NOT NULL, tracker TEXT NOT NULL, title TEXT NOT NULL,"
            " artist TEXT NOT NULL, message_line TEXT NOT NULL, channels INTEGER NOT NULL,"
            " orders INTEGER NOT NULL, patterns INTEGER NOT NULL, instruments INTEGER NOT NULL,"
            " samples INTEGER NOT NULL, subsong_seconds BLOB NOT NULL, loudness REAL) WITHOUT ROWID;"
            "INSERT INTO songs VALUES ('/elsewhere/old.mod', 1, 2, 3, 'mod', 'ProTracker MOD', '',"
            " 'old', '', '', 4, 1, 1, 0, 3, x'', NULL);"
            "PRAGMA user_version = 1;"));
    }
    EXPECT_NEAR(renderLoudness("--level", "song.mod").lufs, player::levelTargetLufs, 0.5);
    const testing_support::RawDatabase database(indexPath);
    EXPECT_EQ(database.number("PRAGMA user_version"), song_index::schemaVersion);
    EXPECT_EQ(database.number("SELECT count(*) FROM songs WHERE path = '/elsewhere/old.mod'"), 1);
    EXPECT_EQ(database.number("SELECT count(*) FROM songs WHERE peak IS NOT NULL"), 1);
}

// Sparse drum hits: loud peaks over a soft whole, so -18 LUFS would put the peaks above
// -1 dBFS. The gain stops at the ceiling instead, and nothing is clipped on the way.
TEST_F(Levelling, ASongWhosePeaksWouldPassTheCeilingIsLevelledOnlyUpToIt) {
    tools::DemoTune tune = testing_support::tuneNamed("bounce.mod");
    tune.melody = ". . . . . . . . . . . . . . . .";
    tune.bassLine = tune.melody;
    tune.drums = "x.......x.......";
    testing_support::writeBytes(scratch.path / "hits.mod", tools::moduleBytes(tune));

    const WaveLoudness unlevelled = renderLoudness("", "hits.mod");
    ASSERT_GT(unlevelled.peakDb - unlevelled.lufs, player::levelPeakCeilingDbfs - player::levelTargetLufs + 1)
        << "peaks far enough above the loudness for the rule to matter";
    const WaveLoudness levelled = renderLoudness("--level", "hits.mod");
    EXPECT_NEAR(levelled.peakDb, player::levelPeakCeilingDbfs, 0.05);
    EXPECT_LE(levelled.peakDb, player::levelPeakCeilingDbfs + peakTolerance);
    EXPECT_LT(levelled.lufs, player::levelTargetLufs - 0.5);
    // The gain is the decoder's: the loudness moves by exactly what the peak did.
    EXPECT_NEAR(levelled.lufs - unlevelled.lufs, levelled.peakDb - unlevelled.peakDb, 0.05);
}

// Levelled as it plays: the song playing and the next one are measured in the background, and
// their figures are in the index while the first still plays, not only once each starts.
TEST_F(Levelling, FiguresMeasuredInTheBackgroundGoIntoTheIndexAtOnce) {
    fs::create_directories(scratch.path / "mods");
    for (int i = 0; i < 2; ++i)
        testing_support::writeBytes(scratch.path / "mods" / ("SONG" + std::to_string(i) + ".MOD"),
                                    tools::moduleBytes(testing_support::longTune(testing_support::shortTune(i))));
    const fs::path indexPath = scratch.path / ".cache/vorn/index.sqlite";
    const auto measured = [&](const char* name) {
        const auto entry = testing_support::indexedEntry(indexPath, scratch.path / "mods" / name);
        return entry && entry->facts.loudness && entry->facts.peak;
    };
    testing_support::PtySession session(vorn({"--level", "--all", "mods/SONG0.MOD"}));
    EXPECT_TRUE(testing_support::pumpUntil(
        session, [&](const auto&) { return measured("SONG0.MOD") && measured("SONG1.MOD"); }, 10s));
    EXPECT_TRUE(screenContains(session.screen, "SONG0.MOD")) << testing_support::dump(session.screen);
    testing_support::sendBytes(session, "q");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
}

// L turns the levelling on: the song playing is not measured yet and plays at 0 dB, the
// next is measured meanwhile and plays levelled. The next run starts levelled; --level
// alone is for its run and is not remembered.
TEST_F(Levelling, TheKeyIsShownAndItsChoiceRemembered) {
    fs::create_directories(scratch.path / "mods");
    for (int i = 0; i < 2; ++i)
        testing_support::writeBytes(scratch.path / "mods" / ("SONG" + std::to_string(i) + ".MOD"),
                                    tools::moduleBytes(testing_support::longTune(testing_support::shortTune(i))));
    {
        testing_support::PtySession session(vorn({"--all", "mods/SONG0.MOD"}));
        ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
            return screenContains(s, "Playing") && screenContains(s, "L Level");
        })) << testing_support::dump(session.screen);
        EXPECT_FALSE(screenContains(session.screen, "Level:"));
        testing_support::sendBytes(session, "l");
        ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
            return screenContains(s, "Level: unmeasured");
        })) << testing_support::dump(session.screen);
        // Each song is measured in the background; going to and fro finds them measured.
        bool measured = false;
        for (int step = 0; step < 20 && !measured; ++step) {
            testing_support::sendBytes(session, step % 2 == 0 ? "n" : "p");
            measured = testing_support::pumpUntil(
                session, [](const auto& s) { return screenContains(s, "Level -") || screenContains(s, "Level +"); },
                300ms);
        }
        EXPECT_TRUE(measured) << testing_support::dump(session.screen);
        EXPECT_EQ(testing_support::rowText(session.screen, 17).find("At the end"), 52u)
            << "the end mode keeps its place";
        testing_support::sendBytes(session, "q");
        EXPECT_EQ(testing_support::waitForExit(session), 0);
    }
    EXPECT_NE(stateText().find("level=on\n"), std::string::npos) << stateText();
    // Measured in the run before and kept in the index, or not yet: levelled either way.
    const auto levelShown = [](const auto& s) {
        return screenContains(s, "Level: unmeasured") || screenContains(s, "Level -") ||
               screenContains(s, "Level +");
    };
    {
        testing_support::PtySession session(vorn({"--all", "mods/SONG0.MOD"}));
        EXPECT_TRUE(testing_support::pumpUntil(session, levelShown)) << testing_support::dump(session.screen);
        testing_support::sendBytes(session, "L");
        ASSERT_TRUE(testing_support::pumpUntil(session, [&](const auto& s) {
            return screenContains(s, "Playing") && !levelShown(s);
        })) << testing_support::dump(session.screen);
        testing_support::sendBytes(session, "q");
        EXPECT_EQ(testing_support::waitForExit(session), 0);
    }
    EXPECT_NE(stateText().find("level=off\n"), std::string::npos) << stateText();
    testing_support::PtySession session(vorn({"--level", "--all", "mods/SONG0.MOD"}));
    EXPECT_TRUE(testing_support::pumpUntil(session, levelShown)) << testing_support::dump(session.screen);
    testing_support::sendBytes(session, "q");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
    EXPECT_NE(stateText().find("level=off\n"), std::string::npos) << stateText();
}

} // namespace
