// The index of module facts as vorn fills it: every fact as the decoder gives it, an entry
// read again only when its file changed, two writers at once, and an index written by the
// tests' own connection read back whole.

#include "tests/support/demo_tunes.h"
#include "tests/support/files.h"
#include "tests/support/index_files.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/song_pcm.h"
#include "tools/module_writer.h"
#include "tools/words_module_writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// The scratch folder serves as HOME, so the index starts out absent for each test. scratch has to
// be declared before indexPath, whose initializer reads its path.
struct IndexedFolder : ::testing::Test {
    ScratchDirectory scratch;
    fs::path indexPath = scratch.path / ".cache" / "vorn" / "index.sqlite"; // HOME's default

    // vorn writes the module's song to a WAV file, with HOME in the scratch folder.
    int play(const std::string& module) {
        // The result is vorn's exit status, 0 on success. Each call writes the same out.wav, so
        // only the index keeps a trace of earlier songs.
        return runVornIn(scratch.path, "--output out.wav '" + module + "'");
    }
};

TEST_F(IndexedFolder, EverySongVornLoadsIsRecordedAsTheDecoderTellsIt) {
    // messageLine is the one line expected from the song's message, empty for modules that have
    // none.
    struct Case {
        std::string fileName;
        std::string bytes;
        std::string messageLine;
    };
    std::vector<Case> cases;
    for (const tools::DemoTune& tune : tools::demoTunes())
        cases.push_back({tune.fileName, tools::moduleBytes(tune), ""});
    const auto& tunes = tools::demoTunes();
    cases.push_back({"subsongs.mod", tools::subsongModuleBytes({tunes[0], tunes[1], tunes[2]}), ""});
    cases.push_back({"wide.mod", widenedModule(tools::moduleBytes(tunes[1]), 4), ""});
    // The empty line and the line of blanks are passed over and the trailing blanks dropped, which
    // leaves "First words" as the message line.
    cases.push_back({"words.it",
                     tools::wordsModuleBytes({"\n   \nFirst words  \nsecond line\n", {"piano", "drum"},
                                              {"one", "two", "three"}}),
                     "First words"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        writeBytes(scratch.path / c.fileName, c.bytes);
        ASSERT_EQ(play(c.fileName), 0);
        const auto entry = indexedEntry(indexPath, scratch.path / c.fileName);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->path, (scratch.path / c.fileName).string());
        struct stat status {};
        ASSERT_EQ(::stat((scratch.path / c.fileName).c_str(), &status), 0);
        EXPECT_EQ(entry->stamp, song_index::stampOf(status));
        const song_index::Facts expected = decoderFacts(c.bytes, c.messageLine);
        // Guards the comparison that follows: if the decoder had failed on the bytes, two empty
        // sets of facts could match and prove nothing.
        EXPECT_FALSE(expected.formatName.empty());
        EXPECT_EQ(entry->facts, expected);
        EXPECT_FALSE(entry->facts.loudness) << "not measured";
    }
    // Each subsong with its length, and the title the writer gave.
    const auto subsongs = indexedEntry(indexPath, scratch.path / "subsongs.mod");
    ASSERT_TRUE(subsongs);
    // Has to stop the test on a mismatch, because the loop below indexes the lengths without a
    // check.
    ASSERT_EQ(subsongs->facts.subsongSeconds.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(subsongs->facts.subsongSeconds[i], tools::tuneSeconds(tunes[i]), 0.05) << i;
    EXPECT_EQ(subsongs->facts.title, tunes[0].title);
    EXPECT_EQ(indexedEntry(indexPath, scratch.path / "wide.mod")->facts.channels, 16);
}

// An entry marked by hand shows whether vorn read the file again.
TEST_F(IndexedFolder, AFileIsReadAgainWhenItsSizeOrTimeChangedAndOnlyThen) {
    const fs::path module = scratch.path / "DRIFT.MOD";
    writeBytes(module, tools::moduleBytes(tuneNamed("DRIFT.MOD")));
    ASSERT_EQ(play("DRIFT.MOD"), 0);
    // Optionally overwrites the title, then returns the one stored. A later reading by vorn puts
    // the real title back, so "marked" survives only if the entry was left alone. The update has
    // no WHERE clause, which is fine while the index holds this one song.
    const auto markAndTitle = [&](bool mark) {
        song_index::IndexFile index = openTestIndex(indexPath, song_index::Access::readWrite);
        if (mark) {
            EXPECT_TRUE(runSql(index, "UPDATE songs SET title = 'marked'"));
        }
        return song_index::lookUp(index, module.string())->facts.title;
    };
    // Sets access and modification time to a fixed whole second, so the steps do not depend on how
    // fast the test runs.
    const auto setTime = [&](long seconds) {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, module.c_str(), times, 0), 0);
    };
    setTime(1700000000);
    ASSERT_EQ(play("DRIFT.MOD"), 0);
    const std::string title = tuneNamed("DRIFT.MOD").title;
    ASSERT_EQ(markAndTitle(false), title) << "a new time is read again";

    struct Step {
        std::string change;
        bool readAgain;
    };
    // The order matters. The size step needs the time set by the step before it, and the last step
    // shows that reading again also stored the new stamp; otherwise the file would be read once
    // more.
    for (const Step& step : {Step{"nothing", false}, Step{"the time", true}, Step{"the size", true},
                             Step{"nothing again", false}}) {
        SCOPED_TRACE(step.change);
        markAndTitle(true);
        if (step.change == "the time") setTime(1700000100);
        if (step.change == "the size") {
            // The 16 bytes added at the end change the size but not the title, so the same title
            // is expected after the new reading.
            writeBytes(module, tools::moduleBytes(tuneNamed("DRIFT.MOD")) + std::string(16, '\0'));
            setTime(1700000100); // the same time as before: the size alone tells
        }
        ASSERT_EQ(play("DRIFT.MOD"), 0);
        EXPECT_EQ(markAndTitle(false), step.readAgain ? title : "marked");
    }
    struct stat status {};
    ASSERT_EQ(::stat(module.c_str(), &status), 0);
    EXPECT_EQ(indexedEntry(indexPath, module)->stamp, song_index::stampOf(status));
}

// Two vorns started at once on a folder without an index: one makes the tables, both record
// their song. Then two connections writing many entries each at the same time lose none.
TEST_F(IndexedFolder, TwoWritersAtOnceBothGetTheirEntriesIn) {
    const auto& tunes = tools::demoTunes();
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // Removes the index of the round before, so that both runs again find none and compete to
        // create it. The modules and WAV files have different names, which leaves the index as the
        // only file both write.
        fs::remove_all(scratch.path / ".cache");
        const std::string first = "first" + std::to_string(round) + ".mod";
        const std::string second = "second" + std::to_string(round) + ".mod";
        writeBytes(scratch.path / first, tools::moduleBytes(tunes[0]));
        writeBytes(scratch.path / second, tools::moduleBytes(tunes[1]));
        int firstStatus = -1;
        int secondStatus = -1;
        std::thread one([&] {
            firstStatus = runVornIn(scratch.path, "--output one.wav " + first);
        });
        secondStatus = runVornIn(scratch.path, "--output two.wav " + second);
        // firstStatus is written by the other thread and may be read only after this join.
        one.join();
        EXPECT_EQ(firstStatus, 0);
        EXPECT_EQ(secondStatus, 0);
        EXPECT_TRUE(indexedEntry(indexPath, scratch.path / first));
        EXPECT_TRUE(indexedEntry(indexPath, scratch.path / second));
    }

    constexpr int entriesEach = 300;
    const auto writeMany = [&](const std::string& prefix, bool& allStored) {
        // Each thread opens a connection of its own, so the two meet only in the index file. A
        // failed open or store ends the loop and leaves allStored false.
        song_index::IndexFile index = openTestIndex(indexPath, song_index::Access::readWrite);
        allStored = song_index::isOpen(index);
        for (int i = 0; allStored && i < entriesEach; ++i) {
            song_index::Entry entry{"/" + prefix + std::to_string(i), {i, i, 1u}, {}};
            entry.facts.title = prefix;
            // A quarter is exact in binary, so the lengths can be compared for equality when read
            // back.
            entry.facts.subsongSeconds = {i + 0.25};
            allStored = song_index::store(index, entry);
        }
        if (!allStored) ADD_FAILURE() << index.trouble;
    };
    bool firstStored = false;
    bool secondStored = false;
    std::thread one([&] { writeMany("a", firstStored); });
    writeMany("b", secondStored);
    one.join();
    EXPECT_TRUE(firstStored);
    EXPECT_TRUE(secondStored);
    song_index::IndexFile index = openTestIndex(indexPath);
    for (const std::string prefix : {"a", "b"}) {
        std::vector<std::string> keys;
        for (int i = 0; i < entriesEach; ++i)
            keys.push_back("/" + prefix + std::to_string(i));
        // The results come in the order of the keys, one for each, with an empty one where no
        // entry was found. That is why entries[i] can be checked against i.
        const auto entries = song_index::lookUp(index, keys);
        for (int i = 0; i < entriesEach; ++i) {
            const auto& entry = entries[static_cast<std::size_t>(i)];
            ASSERT_TRUE(entry) << prefix << i;
            EXPECT_EQ(entry->facts.title, prefix);
            EXPECT_EQ(entry->facts.subsongSeconds, std::vector<double>{i + 0.25});
            EXPECT_EQ(entry->stamp, (song_index::Stamp{i, i, 1u}));
        }
    }
}

TEST(IndexKeys, APathIsMadeAbsoluteAndNormalWithoutFollowingLinks) {
    ScratchDirectory scratch;
    // Relative paths are completed from the current directory, so it has to be the scratch folder
    // before keyOf is called.
    enter(scratch);
    // None of these folders exist: "b/.." is removed by working on the text alone, without asking
    // the file system.
    EXPECT_EQ(song_index::keyOf("a/./b/../c.mod"), (scratch.path / "a" / "c.mod").string());
    EXPECT_EQ(song_index::keyOf("/x//y/./z.it"), "/x/y/z.it");
}

} // namespace
