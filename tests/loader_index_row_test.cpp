// Row 25 with the index: the highlighted file's own name, then the title and length the index
// holds for it as the file is now; for an 8.3 name the row is written only then. An index
// that knows nothing of the folder's files, or only of how they were, leaves every byte the
// loader sends as without one, and the loader never writes to it.

#include "tests/support/browser_session.h"
#include "tests/support/console_rows.h"
#include "tests/support/demo_tunes.h"
#include "tests/support/index_files.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/terminal_keys.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

std::string lengthOf(const tools::DemoTune& tune) {
    const long seconds = std::lround(tools::tuneSeconds(tune));
    const std::string rest = std::to_string(seconds % 60);
    return std::to_string(seconds / 60) + ":" + (rest.size() < 2 ? "0" : "") + rest;
}

// In host order: row 2 holds the first four, row 3 the last two.
struct IndexedListing : ::testing::Test {
    ScratchDirectory folder;
    fs::path mods = folder.path / "mods";
    fs::path indexPath = folder.path / "cache" / "vorn" / "index.sqlite";
    tools::DemoTune untitled = tuneNamed("bounce.mod");

    void SetUp() override {
        fs::create_directories(mods);
        untitled.title.clear();
        for (const char* name : {"DRIFT.MOD", "NIGHTRUN.MOD", "Space Trek.mod",
                                 "a-very-long-tune-name.mod", "bounce.mod"})
            writeBytes(mods / name, tools::moduleBytes(tuneNamed(name)));
        writeBytes(mods / "untitled.mod", tools::moduleBytes(untitled));
        writeLoaderSettings(folder.path, mods.string() + "/", "/nonexistent/");
    }

    // The files recorded as vorn records them; the others left out.
    void record(const std::vector<std::string>& names) {
        song_index::IndexFile index = openTestIndex(indexPath, song_index::Access::readWrite);
        ASSERT_TRUE(song_index::isOpen(index)) << index.trouble;
        for (const std::string& name : names)
            ASSERT_TRUE(recordModule(index, mods / name)) << name;
    }

    // The loader with XDG_CACHE_HOME in cacheHome, at its browser.
    std::unique_ptr<PtySession> loader(const fs::path& cacheHome) {
        auto session = std::make_unique<PtySession>(
            loaderIn(folder.path, {"XDG_CACHE_HOME=" + cacheHome.string()}));
        EXPECT_TRUE(reachBrowser(*session)) << dump(session->screen);
        return session;
    }
};

struct Step {
    std::string keys;
    int row;
    int column;
    std::string row25;
};

void walk(PtySession& session, const std::vector<Step>& steps,
          std::vector<std::string>* sent = nullptr) {
    for (const Step& step : steps) {
        SCOPED_TRACE(step.row25);
        const std::size_t before = session.output.size();
        sendBytes(session, step.keys);
        ASSERT_TRUE(pumpUntil(session, [&](const VtermScreen& s) {
            return onlyHighlightAt(s, step.row, step.column);
        })) << dump(session.screen);
        pumpFor(session, std::chrono::milliseconds(30)); // anything after the move counts too
        EXPECT_EQ(rowCodes(session.screen, 25), padded(step.row25)) << dump(session.screen);
        if (sent) sent->push_back(session.output.substr(before));
    }
}

TEST_F(IndexedListing, RowTwentyFiveAddsTheTitleAndLengthTheIndexHolds) {
    record({"DRIFT.MOD", "NIGHTRUN.MOD", "Space Trek.mod", "untitled.mod"});
    // Changed since: its entry no longer holds.
    writeBytes(mods / "NIGHTRUN.MOD", tools::moduleBytes(tuneNamed("NIGHTRUN.MOD")) + "changed");
    const tools::DemoTune& drift = tuneNamed("DRIFT.MOD");
    const tools::DemoTune& trek = tuneNamed("Space Trek.mod");
    auto session = loader(folder.path / "cache");
    EXPECT_EQ(rowCodes(session->screen, 25),
              padded("DRIFT.MOD  " + drift.title + "  " + lengthOf(drift)))
        << "an 8.3 name the index knows";
    walk(*session, {
                       {right, 2, 19, ""}, // changed since it was recorded
                       {right, 2, 37, "Space Trek.mod  " + trek.title + "  " + lengthOf(trek)},
                       {right, 2, 55, "a-very-long-tune-name.mod"}, // not in the index
                       {left + left + left + down, 3, 1, ""},       // bounce.mod, not in it
                       {right, 3, 19, "untitled.mod  " + lengthOf(untitled)},
                   });
    const auto& screen = session->screen;
    for (int column = 1; column <= 80; ++column)
        if (rowCodes(screen, 25)[static_cast<std::size_t>(column - 1)] != ' ') {
            EXPECT_EQ(visibleAttributeOf(cell(screen, 25, column)), 0x07) << column;
        }
    sendBytes(*session, "\x1b");
    EXPECT_EQ(waitForExit(*session), 0);
}

// The same moves without an index file and with one whose entries no longer hold: the same
// bytes for every move, and the index file as it was.
TEST_F(IndexedListing, AnIndexThatKnowsNothingOfTheFilesChangesNoByte) {
    record({"DRIFT.MOD", "NIGHTRUN.MOD", "Space Trek.mod", "a-very-long-tune-name.mod",
            "bounce.mod", "untitled.mod"});
    for (const fs::directory_entry& file : fs::directory_iterator(mods)) {
        const timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.path().c_str(), times, 0), 0);
    }
    const std::string indexBytes = fileBytes(indexPath);
    const std::vector<Step> steps{
        {right, 2, 19, ""},
        {right, 2, 37, "Space Trek.mod"},
        {right, 2, 55, "a-very-long-tune-name.mod"},
        {left + left + left + down, 3, 1, ""},
        {right, 3, 19, ""},
        {up, 2, 19, ""},
    };
    std::vector<std::string> withoutIndex;
    std::vector<std::string> withStaleIndex;
    walk(*loader(folder.path / "no cache"), steps, &withoutIndex);
    walk(*loader(folder.path / "cache"), steps, &withStaleIndex);
    ASSERT_EQ(withoutIndex.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_TRUE(withoutIndex[i] == withStaleIndex[i]) << "move " << i + 1;
    EXPECT_FALSE(fs::exists(folder.path / "no cache")) << "nothing made without an index";
    EXPECT_TRUE(fileBytes(indexPath) == indexBytes) << "never written by the loader";
}

// An index the loader cannot read leaves row 25 as without one.
TEST_F(IndexedListing, ABrokenIndexLeavesRowTwentyFiveAsWithoutOne) {
    fs::create_directories(indexPath.parent_path());
    writeBytes(indexPath, std::string(8192, '\x5a'));
    auto session = loader(folder.path / "cache");
    EXPECT_EQ(rowCodes(session->screen, 25), padded(""));
    walk(*session, {{right + right, 2, 37, "Space Trek.mod"}});
    sendBytes(*session, "\x1b");
    EXPECT_EQ(waitForExit(*session), 0);
}

} // namespace
