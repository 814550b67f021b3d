// An index that cannot be used never stops a song: broken, locked, read-only, of a later
// version, or in a folder that cannot be made, vorn plays on without it, says so on its
// screen, and leaves the file as it was. A missing folder is made, and an index of an
// earlier version is brought up to date in place.

#include "tests/support/alsa_home.h"
#include "tests/support/demo_tunes.h"
#include "tests/support/files.h"
#include "tests/support/index_files.h"
#include "tests/support/other_users.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/song_pcm.h"
#include "tests/support/tmpfs_mount.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

struct TroubledIndex : ::testing::Test {
    ScratchDirectory scratch;
    fs::path cache = scratch.path / "cache";
    fs::path indexPath = cache / "vorn" / "index.sqlite";

    void SetUp() override {
        writeBytes(scratch.path / "DRIFT.MOD", tools::moduleBytes(tuneNamed("DRIFT.MOD")));
        routeSoundToFile(scratch.path, scratch.path / "sound.raw");
    }

    // vorn on a terminal, with the index under cacheHome; true when it played, said what
    // the words say on its screen (nothing: no word of the index), and ended on Esc, once
    // meanwhile holds where one is given.
    ::testing::AssertionResult playsSaying(const fs::path& cacheHome, const std::string& words,
                                           const std::function<bool()>& meanwhile = {}) {
        PtyProgram program{VORN_PATH, {(scratch.path / "DRIFT.MOD").string()}, {}, {}, 25, 80};
        program.environment = {"HOME=" + scratch.path.string(), "VORN_PLAYER",
                               "XDG_CACHE_HOME=" + cacheHome.string()};
        PtySession session(program);
        if (!pumpUntil(session, [](const VtermScreen& s) { return screenContains(s, "Playing"); }))
            return ::testing::AssertionFailure() << "no song played\n" << dump(session.screen);
        pumpFor(session, std::chrono::milliseconds(300));
        // What vorn is to have done while it plays, waited for up to 15 s.
        for (int check = 0; meanwhile && !meanwhile() && check < 300; ++check)
            pumpFor(session, std::chrono::milliseconds(50));
        const bool said = words.empty() ? !screenContains(session.screen, "index")
                                        : screenContains(session.screen, words);
        const std::string screen = dump(session.screen);
        sendBytes(session, "\x1b");
        const int status = waitForExit(session);
        if (!said) return ::testing::AssertionFailure() << "not said: " << words << "\n" << screen;
        if (status != 0) return ::testing::AssertionFailure() << "ended with " << status;
        return ::testing::AssertionSuccess();
    }

    bool recorded(const fs::path& index) const {
        return indexedEntry(index, scratch.path / "DRIFT.MOD").has_value();
    }
};

TEST_F(TroubledIndex, AnIndexThatCannotBeUsedLeavesTheSongPlayingAndIsNamedOnce) {
    const std::string without = "Playing without the index: ";
    struct Case {
        std::string label;
        std::function<void()> setUp;
        std::string words;
    };
    const fs::path aFile = scratch.path / "a file";
    const std::vector<Case> cases{
        {"garbage bytes", [&] { fs::create_directories(indexPath.parent_path());
                                writeBytes(indexPath, std::string(4096, '\x5a')); },
         without + "it cannot be read: file is not a database."},
        {"a folder that cannot be made", [&] { writeBytes(aFile, ""); },
         without + "its folder cannot be made: Not a directory."},
        {"a later version", [&] {
             fs::create_directories(indexPath.parent_path());
             RawDatabase(indexPath).run("PRAGMA user_version = " +
                                        std::to_string(song_index::schemaVersion + 1));
         }, without + "a later vorn wrote it (version " +
                std::to_string(song_index::schemaVersion + 1) + ")."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(cache);
        fs::remove(aFile);
        c.setUp();
        const fs::path cacheHome = c.label == "a folder that cannot be made" ? aFile / "cache" : cache;
        const std::string before = fileBytes(indexPath);
        EXPECT_TRUE(playsSaying(cacheHome, c.words));
        EXPECT_TRUE(fileBytes(indexPath) == before) << "the file as it was";
    }
}

// Another program holds the index's write lock all the while: vorn waits a moment, then plays
// on without it; the index is used again once free.
TEST_F(TroubledIndex, ALockedIndexIsLeftAloneAndUsedAgainOnceFree) {
    {
        song_index::IndexFile holder = openTestIndex(indexPath, song_index::Access::readWrite);
        ASSERT_TRUE(song_index::isOpen(holder)) << holder.trouble;
        ASSERT_TRUE(runSql(holder, "BEGIN EXCLUSIVE"));
        EXPECT_TRUE(playsSaying(cache, "Playing without the index: it cannot be written: "
                                       "database is locked."));
        ASSERT_TRUE(runSql(holder, "COMMIT"));
    }
    EXPECT_FALSE(recorded(indexPath));
    EXPECT_TRUE(playsSaying(cache, ""));
    EXPECT_TRUE(recorded(indexPath));
}

TEST_F(TroubledIndex, AReadOnlyFileSystemLeavesTheIndexAsItWas) {
    fs::create_directories(cache);
    const TmpfsMount mount(cache.string(), 1 << 20);
    if (!mount.mounted) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    song_index::IndexFile index = openTestIndex(indexPath, song_index::Access::readWrite);
    ASSERT_TRUE(song_index::isOpen(index)) << index.trouble;
    index = {};
    const std::string before = fileBytes(indexPath);
    ASSERT_TRUE(remountReadOnly(mount));
    EXPECT_TRUE(playsSaying(cache, "Playing without the index: it is read-only."));
    EXPECT_TRUE(fileBytes(indexPath) == before);
}

// In a shared folder (sticky, writable by all) the index's folder is a link: another user's is
// refused and nothing is made through it, the user's own is followed.
TEST_F(TroubledIndex, ALinkIsFollowedOnlyWhereTheKernelsProtectedRuleWould) {
    if (!canBecomeOtherUsers()) GTEST_SKIP() << otherUsersSkipReason;
    const fs::path shared = scratch.path / "shared";
    const fs::path elsewhere = scratch.path / "elsewhere";
    fs::create_directories(shared);
    fs::create_directories(elsewhere);
    ::chmod(shared.c_str(), 01777);
    fs::create_symlink(elsewhere, shared / "vorn");
    for (const bool another : {true, false}) {
        SCOPED_TRACE(another ? "another user's link" : "the user's own link");
        const uid_t owner = another ? userB : ::geteuid();
        ASSERT_EQ(::lchown((shared / "vorn").c_str(), owner, owner), 0);
        EXPECT_TRUE(playsSaying(shared, another ? "Playing without the index: another user's link "
                                                  "in a shared folder leads to it."
                                                : ""));
        EXPECT_EQ(fs::exists(elsewhere / "index.sqlite"), !another);
    }
    EXPECT_TRUE(recorded(elsewhere / "index.sqlite"));
}

// Written into one WAV file, a folder's songs are each recorded as the list loads them.
TEST_F(TroubledIndex, EverySongAListLoadsIsRecorded) {
    const fs::path folder = scratch.path / "album";
    fs::create_directories(folder);
    for (const tools::DemoTune& tune : tools::demoTunes())
        writeBytes(folder / tune.fileName, tools::moduleBytes(tune));
    ASSERT_EQ(runVornIn(scratch.path, "--output all.wav album"), 0);
    for (const tools::DemoTune& tune : tools::demoTunes()) {
        const auto entry = indexedEntry(scratch.path / ".cache" / "vorn" / "index.sqlite",
                                        folder / tune.fileName);
        ASSERT_TRUE(entry) << tune.fileName;
        EXPECT_EQ(entry->facts.title, tune.title);
    }
}

// While the first song plays, the rest of the folder's listing is recorded in the background.
TEST_F(TroubledIndex, TheListingsOtherSongsAreRecordedWhileOnePlays) {
    // A first song long enough to be playing still however slowly the machine goes.
    writeBytes(scratch.path / "DRIFT.MOD", tools::moduleBytes(longTune(tuneNamed("DRIFT.MOD"))));
    for (const tools::DemoTune& tune : tools::demoTunes())
        if (tune.fileName != "DRIFT.MOD")
            writeBytes(scratch.path / tune.fileName, tools::moduleBytes(tune));
    const auto allRecorded = [&] {
        for (const tools::DemoTune& tune : tools::demoTunes())
            if (!indexedEntry(indexPath, scratch.path / tune.fileName)) return false;
        return true;
    };
    EXPECT_TRUE(playsSaying(cache, "", allRecorded));
    EXPECT_TRUE(allRecorded());
    EXPECT_EQ(indexedEntry(indexPath, scratch.path / "bounce.mod")->facts.title,
              tuneNamed("bounce.mod").title);
}

TEST_F(TroubledIndex, AMissingFolderIsMadeForTheUserAlone) {
    const fs::path deep = scratch.path / "not" / "yet";
    EXPECT_TRUE(playsSaying(deep, ""));
    EXPECT_TRUE(recorded(deep / "vorn" / "index.sqlite"));
    for (const fs::path& folder : {scratch.path / "not", deep, deep / "vorn"}) {
        struct stat status {};
        ASSERT_EQ(::stat(folder.c_str(), &status), 0) << folder;
        EXPECT_EQ(status.st_mode & 0777, 0700u) << folder;
    }
}

// Version 0 is a database without the index's tables: an empty file, or one another program
// began. They are made in place; what else the file holds stays.
TEST_F(TroubledIndex, AnIndexOfAnEarlierVersionIsUpgradedInPlace) {
    for (const bool otherTable : {false, true}) {
        SCOPED_TRACE(otherTable ? "a database with a table of its own" : "an empty file");
        fs::remove_all(cache);
        fs::create_directories(indexPath.parent_path());
        writeBytes(indexPath, "");
        if (otherTable) {
            ASSERT_TRUE(RawDatabase(indexPath).run(
                "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('kept')"));
        }
        EXPECT_TRUE(playsSaying(cache, ""));
        EXPECT_TRUE(recorded(indexPath));
        const RawDatabase database(indexPath);
        EXPECT_EQ(database.number("PRAGMA user_version"), song_index::schemaVersion);
        EXPECT_EQ(database.number("SELECT count(*) FROM notes"), otherTable ? 1 : -1);
    }
}

} // namespace
