// The play list in vorn's text rows as a user sees it: every entry's name, title, format,
// channels and length (read in the background while the song plays), the cursor, Enter,
// and the search that narrows the rows by name and by title.

#include "player/view/now_playing_screen.h"
#include "tests/support/alsa_home.h"
#include "tests/support/demo_tunes.h"
#include "tests/support/device_fifo.h"
#include "tests/support/index_files.h"
#include "tests/support/now_playing.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/short_songs.h"
#include "tests/support/terminal_keys.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::screenContains;

constexpr int firstListRow = 6;
constexpr int lastListRow = 12; // the last text row stays empty

// The name on the row the cursor is on (drawn white on blue), or empty.
std::string cursorName(const testing_support::VtermScreen& screen) {
    for (int row = firstListRow; row <= lastListRow; ++row) {
        if (testing_support::cell(screen, row, 4).background != 1) continue;
        const std::string text = testing_support::rowCodes(screen, row);
        const std::size_t end = text.find(' ', 3);
        return text.substr(3, end - 3);
    }
    return {};
}

// The list's rows that show a name (the entries shown).
int rowsNaming(const testing_support::VtermScreen& screen, const std::string& name) {
    int rows = 0;
    for (int row = firstListRow; row <= lastListRow; ++row)
        rows += testing_support::rowText(screen, row).find(name) != std::string::npos;
    return rows;
}

struct ListedFolder : ::testing::Test {
    testing_support::ScratchDirectory scratch;
    fs::path mods;

    void SetUp() override {
        mods = scratch.path / "mods";
        fs::create_directories(mods);
        testing_support::routeSoundToMissingCard(scratch.path);
    }

    testing_support::PtyProgram vorn(const std::string& module, int rows = 25) const {
        testing_support::PtyProgram program{VORN_PATH, {module}, {}, scratch.path.string(),
                                            rows,      80};
        program.environment = {"HOME=" + scratch.path.string(), "VORN_PLAYER"};
        return program;
    }

    static void untilPlaying(testing_support::PtySession& session) {
        ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
            return screenContains(s, "Playing");
        })) << testing_support::dump(session.screen);
    }

    static void untilListed(testing_support::PtySession& session, const std::string& text) {
        ASSERT_TRUE(testing_support::pumpUntil(session, [&](const auto& s) {
            return screenContains(s, "Play list") && screenContains(s, text);
        })) << testing_support::dump(session.screen);
    }
};

// Each entry's row as its module says, those not played yet too, its name whole, and the list's
// length at the top once every entry is read; on a terminal of 24 rows too.
TEST_F(ListedFolder, EveryEntryShowsItsNameTitleFormatChannelsAndLength) {
    double total = 0;
    std::vector<std::string> rows;
    for (const tools::DemoTune& tune : tools::demoTunes()) {
        const std::string bytes = tools::moduleBytes(tune);
        testing_support::writeBytes(mods / tune.fileName, bytes);
        player::SongLoad load = player::loadSong(bytes);
        ASSERT_TRUE(load.song.module);
        total += load.song.info.seconds;
        std::string name = tune.fileName;
        name.resize(34, ' ');
        std::string title = tune.title;
        title.resize(26, ' ');
        rows.push_back(name + " " + title + " MOD    4   " +
                       player::clockText(load.song.info.seconds));
    }
    testing_support::writeBytes(mods / "BROKEN.MOD", "not a module at all");
    const std::string first = tools::demoTunes().front().fileName;
    for (const int terminalRows : {25, 24}) {
        SCOPED_TRACE(terminalRows);
        testing_support::PtySession session(vorn("mods/" + first, terminalRows));
        untilPlaying(session);
        testing_support::sendBytes(session, "E");
        const std::size_t entries = tools::demoTunes().size() + 1;
        untilListed(session, std::to_string(entries) + " entries  " + player::clockText(total));
        EXPECT_FALSE(screenContains(session.screen, "not read yet"));
        for (std::size_t i = 0;
             i < rows.size() && static_cast<int>(i) <= lastListRow - firstListRow; ++i)
            EXPECT_TRUE(screenContains(session.screen, rows[i]))
                << rows[i] << "\n"
                << testing_support::dump(session.screen);
        EXPECT_TRUE(screenContains(session.screen, "BROKEN.MOD"));
        EXPECT_TRUE(screenContains(session.screen, "(does not play)"));
        // The song playing is marked, and the cursor starts on it.
        const std::string marked = std::string(1, static_cast<char>(16)) + " " + first;
        EXPECT_TRUE(screenContains(session.screen, marked))
            << testing_support::dump(session.screen);
        EXPECT_EQ(cursorName(session.screen), first);
        // The list's own key lines; E again gives the song's words back, and its keys.
        EXPECT_TRUE(screenContains(session.screen, "/ Search"));
        testing_support::sendBytes(session, "E");
        ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
            return !screenContains(s, "Play list") && screenContains(s, "E List");
        })) << testing_support::dump(session.screen);
        testing_support::sendBytes(session, "q");
        EXPECT_EQ(testing_support::waitForExit(session), 0);
    }
}

// The keys move the cursor, within the list, the rows following it a page at a time; the last
// text row stays empty.
TEST_F(ListedFolder, TheCursorMovesByRowAndByPageAndStaysInTheList) {
    for (int i = 0; i < 20; ++i) {
        const tools::DemoTune tune = testing_support::shortTune(i);
        testing_support::writeBytes(
            mods / ("SONG" + std::to_string(10 + i) + ".MOD"),
            tools::moduleBytes(i == 0 ? testing_support::longTune(tune) : tune));
    }
    testing_support::PtySession session(vorn("mods/SONG10.MOD"));
    untilPlaying(session);
    testing_support::sendBytes(session, "e");
    untilListed(session, "20 entries");
    const struct {
        std::string keys;
        std::string cursor;
    } steps[] = {
        {testing_support::down, "SONG11.MOD"},
        {testing_support::up + testing_support::up, "SONG10.MOD"},
        {testing_support::pageDown, "SONG17.MOD"},
        {testing_support::pageDown + testing_support::pageDown + testing_support::pageDown,
         "SONG29.MOD"},
        {testing_support::down, "SONG29.MOD"},
        {testing_support::pageUp, "SONG22.MOD"},
        {"\x1b[H", "SONG10.MOD"},
        {"\x1b[F", "SONG29.MOD"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.cursor);
        testing_support::sendBytes(session, step.keys);
        EXPECT_TRUE(testing_support::pumpUntil(session, [&](const auto& s) {
            return cursorName(s) == step.cursor;
        })) << testing_support::dump(session.screen);
    }
    EXPECT_EQ(testing_support::rowText(session.screen, lastListRow + 1), std::string(80, ' '));
    // Home and the arrows belonged to the list: the song played on from where it was.
    EXPECT_TRUE(screenContains(session.screen, "now playing SONG10.MOD"));
    testing_support::sendBytes(session, "q");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
}

// Each key typed narrows the rows to the entries whose name or title holds the text, in either
// case; Backspace widens them again; Esc ends the search with the cursor where it was, and the
// list still shown.
TEST_F(ListedFolder, TheSearchNarrowsByNameAndByTitleAndEscKeepsThePlace) {
    for (const tools::DemoTune& tune : tools::demoTunes())
        testing_support::writeBytes(mods / tune.fileName, tools::moduleBytes(tune));
    const std::string first = tools::demoTunes().front().fileName;
    testing_support::PtySession session(vorn("mods/" + first));
    untilPlaying(session);
    testing_support::sendBytes(session, "E");
    const std::size_t count = tools::demoTunes().size();
    untilListed(session, std::to_string(count) + " entries");
    ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
        return !screenContains(s, "not read yet");
    })) << testing_support::dump(session.screen);
    testing_support::sendBytes(session, testing_support::down + testing_support::down);
    ASSERT_TRUE(testing_support::pumpUntil(session, [&](const auto& s) {
        return cursorName(s) == tools::demoTunes()[2].fileName;
    })) << testing_support::dump(session.screen);
    const std::string before = cursorName(session.screen);

    const tools::DemoTune& bounce = testing_support::tuneNamed("bounce.mod");
    const tools::DemoTune& chip = testing_support::tuneNamed("CHIPTUNE.MOD");
    const tools::DemoTune& drift = testing_support::tuneNamed("DRIFT.MOD");
    testing_support::sendBytes(session, "/");
    ASSERT_TRUE(testing_support::pumpUntil(session, [&](const auto& s) {
        return screenContains(s, "Search: _  " + std::to_string(count) + " of ");
    })) << testing_support::dump(session.screen);
    const struct {
        std::string keys;
        std::string search;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
    } steps[] = {
        // By name: the letters of a name, in the other case.
        {"Chi", "chi", {chip.fileName}, {bounce.fileName, drift.fileName}},
        // Backspace widens, and "c" is in many names and titles.
        {"\b\b", "c", {chip.fileName}, {}},
        // By title alone: "parade" is in CHIPTUNE.MOD's title, in no name.
        {"\bparade", "parade", {chip.fileName}, {bounce.fileName}},
        {"\b\b\b\b\b\bslow dr", "slow dr", {drift.fileName}, {chip.fileName}},
        {"\b\b\b\b\b\b\bzzz", "zzz", {}, {chip.fileName, drift.fileName, bounce.fileName}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.search);
        testing_support::sendBytes(session, step.keys);
        ASSERT_TRUE(testing_support::pumpUntil(session, [&](const auto& s) {
            return screenContains(s, "Search: " + step.search + "_  ");
        })) << testing_support::dump(session.screen);
        for (const std::string& name : step.shown)
            EXPECT_EQ(rowsNaming(session.screen, name), 1) << name << "\n"
                                                           << testing_support::dump(session.screen);
        for (const std::string& name : step.hidden)
            EXPECT_EQ(rowsNaming(session.screen, name), 0) << name << "\n"
                                                           << testing_support::dump(session.screen);
    }
    // Letters that are keys of the song went into the search: the same song plays on.
    EXPECT_TRUE(screenContains(session.screen, "now playing " + first));
    testing_support::sendBytes(session, "\x1b");
    ASSERT_TRUE(testing_support::pumpUntil(session, [&](const auto& s) {
        return screenContains(s, std::to_string(count) + " entries") && cursorName(s) == before;
    })) << testing_support::dump(session.screen);
    testing_support::pumpFor(session, 300ms);
    EXPECT_TRUE(screenContains(session.screen, "Playing")); // Esc did not end vorn
    testing_support::sendBytes(session, "q");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
}

// An entry the index holds as its file is now is listed from the index, without a look at the
// file; one changed since is read again, listed as it is now and recorded so.
TEST_F(ListedFolder, TheIndexGivesWhatItHoldsAndAChangedFileIsReadAgain) {
    using testing_support::tuneNamed;
    testing_support::writeBytes(mods / "DRIFT.MOD",
                                tools::moduleBytes(testing_support::longTune(tuneNamed("DRIFT.MOD"))));
    for (const char* name : {"CHIPTUNE.MOD", "NIGHTRUN.MOD"})
        testing_support::writeBytes(mods / name, tools::moduleBytes(tuneNamed(name)));
    const fs::path indexPath = scratch.path / ".cache" / "vorn" / "index.sqlite";
    {
        song_index::IndexFile index =
            testing_support::openTestIndex(indexPath, song_index::Access::readWrite);
        for (const char* name : {"CHIPTUNE.MOD", "NIGHTRUN.MOD"})
            ASSERT_TRUE(testing_support::recordModule(index, mods / name));
        ASSERT_TRUE(testing_support::runSql(index, "UPDATE songs SET title = 'marked'"));
    }
    tools::DemoTune changed = tuneNamed("NIGHTRUN.MOD");
    changed.title = "night run again";
    testing_support::writeBytes(mods / "NIGHTRUN.MOD",
                                tools::moduleBytes(testing_support::longTune(changed)));
    testing_support::PtySession session(vorn("mods/DRIFT.MOD"));
    untilPlaying(session);
    testing_support::sendBytes(session, "E");
    untilListed(session, "3 entries");
    ASSERT_TRUE(testing_support::pumpUntil(session, [](const auto& s) {
        return !screenContains(s, "not read yet") && screenContains(s, "night run again");
    })) << testing_support::dump(session.screen);
    EXPECT_EQ(rowsNaming(session.screen, "CHIPTUNE.MOD"), 1);
    EXPECT_TRUE(screenContains(session.screen, "CHIPTUNE.MOD                       marked"))
        << testing_support::dump(session.screen);
    testing_support::sendBytes(session, "q");
    EXPECT_EQ(testing_support::waitForExit(session), 0);
    const std::optional<song_index::Entry> recorded =
        testing_support::indexedEntry(indexPath, mods / "NIGHTRUN.MOD");
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->facts.title, "night run again");
}

// Enter plays the entry under the cursor, or the one a search found, on a device that takes
// the samples: what was played of the song started on, then that entry's own render whole
// (and nothing after it: the end mode goes back to the list).
TEST_F(ListedFolder, EnterPlaysTheEntryUnderTheCursorAsItsOwnRender) {
    std::vector<std::string> renders;
    for (int i = 0; i < 8; ++i) {
        const tools::DemoTune tune = testing_support::shortTune(i);
        const std::string bytes =
            tools::moduleBytes(i == 1 ? testing_support::longTune(tune) : tune);
        testing_support::writeBytes(mods / ("SONG" + std::to_string(i) + ".MOD"), bytes);
        renders.push_back(testing_support::renderOf(bytes));
    }
    const fs::path fifo = scratch.path / "device.fifo";
    testing_support::routeSoundToFile(scratch.path, fifo);
    const std::string home = "\x1b[H";
    const std::string down = testing_support::down;
    struct Case {
        std::string shown; // the key that shows the list, if any
        std::string keys;
        std::size_t expected;
    };
    // Entry 5 from the top; the first match of a search that / started from the song's words.
    for (const Case& test :
         {Case{"E", home + down + down + down + down + "\r", 4}, Case{"", "/song6\r", 6}}) {
        SCOPED_TRACE(test.expected);
        fs::remove(fifo);
        testing_support::DeviceFifo device(fifo);
        testing_support::PtySession session(vorn("mods/SONG1.MOD"));
        ASSERT_TRUE(testing_support::pumpUntil(session, [&](const auto& s) {
            return screenContains(s, "Playing") && device.bytesRead > 48000 * 8 / 2;
        })) << testing_support::dump(session.screen);
        if (!test.shown.empty()) {
            testing_support::sendBytes(session, test.shown);
            untilListed(session, "8 entries");
        }
        testing_support::sendBytes(session, test.keys);
        ASSERT_TRUE(testing_support::pumpUntil(session, [&](const auto& s) {
            return screenContains(s, "now playing SONG" + std::to_string(test.expected) + ".MOD");
        })) << testing_support::dump(session.screen);
        // The list stays shown for the song it started, which is marked now.
        EXPECT_TRUE(screenContains(session.screen, std::string(1, static_cast<char>(16)) + " SONG" +
                                                       std::to_string(test.expected) + ".MOD"));
        EXPECT_EQ(testing_support::waitForExit(session, 20s), 0);
        EXPECT_TRUE(
            testing_support::switchedTo(device.allRead(), renders[1], renders[test.expected]));
    }
}

} // namespace
