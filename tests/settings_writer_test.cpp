// Writing the settings file: its exact bytes, and that every refusal of the system gives its
// failure number while the settings already on disk stay as they were.

#include "settings/settings.h"
#include "tests/support/failure_of.h"
#include "tests/support/files.h"
#include "tests/support/no_free_handles.h"
#include "tests/support/other_users.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/tmpfs_mount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using settings::Settings;
using testing_support::failureOf;
using testing_support::fileBytes;
using testing_support::writeBytes;

const char* const fileName = settings::settingsFileName;
// Two CRLF-ended lines, the shape the writer itself produces, so readSettings can parse them too.
// At 40 bytes it is longer than the 6 bytes of "a\r\nb\r\n", so leftovers of it would show.
const std::string oldContent = "c:\\old\\mods\\directory\\\r\nc:\\old\\player\\\r\n";

// Sorted because directory_iterator gives no fixed order. The tests compare the whole listing, so
// a temporary file left behind by the writer fails them.
std::vector<std::string> namesIn(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class WriteSettings : public ::testing::Test {
  protected:
    // The tests use bare file names, which resolve inside the scratch directory only after this
    // call.
    void SetUp() override { testing_support::enter(directory); }
    testing_support::ScratchDirectory directory;
};

TEST_F(WriteSettings, WritesEachValueWithCrLf) {
    settings::writeSettings({"c:\\sound\\", "c:\\player\\"});
    EXPECT_EQ(fileBytes(fileName), "c:\\sound\\\r\nc:\\player\\\r\n");
    // 9 + 2 bytes for the first line and 10 + 2 for the second.
    EXPECT_EQ(fs::file_size(fileName), 23u);

    // Empty values still get their line ends, and the 23 bytes already there must shrink to 4.
    settings::writeSettings({"", ""});
    EXPECT_EQ(fileBytes(fileName), "\r\n\r\n");
    EXPECT_EQ(namesIn("."), std::vector<std::string>{fileName}) << "no temporary file is left";
}

TEST_F(WriteSettings, ReplacesALongerFileWholeAndKeepsItsBits) {
    // 2040 bytes give way to 6: overwriting without truncating would leave a tail of z's. The 0640
    // set next differs from the 0644 a new file gets under umask 022, so the mode check can tell
    // kept bits from fresh ones.
    writeBytes(fileName, oldContent + std::string(2000, 'z'));
    ::chmod(fileName, 0640);
    settings::writeSettings({"a", "b"});
    EXPECT_EQ(fileBytes(fileName), "a\r\nb\r\n");
    EXPECT_EQ(fs::status(fileName).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(WriteSettings, ANewFileGetsTheOrdinaryBits) {
    // A fixed mask makes the result independent of the caller's environment: 0666 without 022 is
    // 0644. The mask belongs to the whole process, so it is put back before any assertion can
    // leave the test.
    const mode_t mask = ::umask(022);
    settings::writeSettings({"a", "b"});
    ::umask(mask);
    struct stat status {};
    ASSERT_EQ(::stat(fileName, &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
}

TEST_F(WriteSettings, ReadsBackWhatItWrote) {
    // Each value is 3 + 251 + 1 = 255 characters; with CR LF that makes 257 bytes a line and 514
    // for the file.
    const Settings longValues{"c:\\" + std::string(251, 'm') + "\\",
                              "d:\\" + std::string(251, 'p') + "\\"};
    settings::writeSettings(longValues);
    EXPECT_EQ(fs::file_size(fileName), 514u);
    EXPECT_EQ(settings::readSettings(), longValues);
}

TEST_F(WriteSettings, WritesThroughASymbolicLink) {
    fs::create_directory("real");
    writeBytes("real/settings", oldContent);
    fs::create_symlink("real/settings", fileName);
    settings::writeSettings({"a", "b"});
    // Renaming a new file onto the link's name would turn the link into a regular file and leave
    // the target old, so both ends are checked.
    EXPECT_TRUE(fs::is_symlink(fileName));
    EXPECT_EQ(fileBytes("real/settings"), "a\r\nb\r\n");
}

TEST_F(WriteSettings, RefusedFilesKeepWhatWasThere) {
    fs::create_directory(fileName);
    EXPECT_EQ(failureOf([] { settings::writeSettings({"a", "b"}); }), 75) << "a directory";
    EXPECT_TRUE(fs::is_directory(fileName));
    // Succeeds only on an empty directory, and frees the name for the regular file below.
    fs::remove(fileName);

    // Root passes every access check, so the mode bits are what make the file read-only.
    writeBytes(fileName, oldContent);
    ::chmod(fileName, 0444);
    // The folder itself is writable, so a rename over the file would go through; the refusal has
    // to come from the file's own mode.
    EXPECT_EQ(failureOf([] { settings::writeSettings({"a", "b"}); }), 75) << "a read-only file";
    EXPECT_EQ(fileBytes(fileName), oldContent);
    ::chmod(fileName, 0644);

    {
        // The inner scope ends before fileBytes runs, since that needs a free handle and would
        // return an empty string without one.
        testing_support::NoFreeHandles noneFree;
        EXPECT_EQ(failureOf([] { settings::writeSettings({"a", "b"}); }), 67) << "no free handle";
    }
    EXPECT_EQ(fileBytes(fileName), oldContent);
    EXPECT_EQ(namesIn("."), std::vector<std::string>{fileName});
}

// A full disk and a write-protected one: small tmpfs mounts inside the scratch directory.
TEST_F(WriteSettings, FullDiskIsDiskFullAndTheOldSettingsStay) {
    fs::create_directory("small");
    testing_support::TmpfsMount small((directory.path / "small").string(), 64 * 1024);
    if (!small.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
    testing_support::enter(directory, "small");
    // The old settings go in before the disk is filled; afterwards there would be no room for
    // them.
    writeBytes(fileName, oldContent);
    testing_support::fillFileSystem(".");
    EXPECT_EQ(failureOf([] { settings::writeSettings({"c:\\sound\\", "c:\\player\\"}); }), 61);
    EXPECT_EQ(fileBytes(fileName), oldContent);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(namesIn("."), (std::vector<std::string>{"filler", fileName}));
}

TEST_F(WriteSettings, ReadOnlyFileSystemIsPermissionDenied) {
    fs::create_directory("old");
    fs::create_directory("new");
    // Two mounts, because replacing an existing file and creating a new one can fail at different
    // steps; both must end in 70, not the 75 of a file refused by its mode.
    testing_support::TmpfsMount withOldFile((directory.path / "old").string(), 64 * 1024);
    testing_support::TmpfsMount empty((directory.path / "new").string(), 64 * 1024);
    if (!withOldFile.mounted || !empty.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
    // Must precede the remount, after which nothing can be written here.
    writeBytes(directory.path / "old" / fileName, oldContent);
    ASSERT_TRUE(testing_support::remountReadOnly(withOldFile));
    ASSERT_TRUE(testing_support::remountReadOnly(empty));

    testing_support::enter(directory, "old");
    EXPECT_EQ(failureOf([] { settings::writeSettings({"a", "b"}); }), 70) << "the file exists";
    EXPECT_EQ(fileBytes(fileName), oldContent);
    EXPECT_EQ(settings::readSettings(),
              (Settings{"c:\\old\\mods\\directory\\", "c:\\old\\player\\"}));

    testing_support::enter(directory, "new");
    EXPECT_EQ(failureOf([] { settings::writeSettings({"a", "b"}); }), 70) << "a new file";
    EXPECT_TRUE(namesIn(".").empty());
}

// A user who may write the settings file but not replace it: the writer runs as another user
// in a folder of root's making.
constexpr uid_t user = testing_support::userA;
constexpr uid_t someoneElse = testing_support::userB;

// The chdir runs inside the callback, under the other user's rights. Its 254 differs from 0 and
// from the failure numbers expected here, so an unreachable folder is not taken for a writer's
// result.
int failureAsUser(const fs::path& folder, const Settings& settings) {
    return testing_support::statusAsUser(user, [&] {
        if (::chdir(folder.c_str()) != 0) return 254;
        return failureOf([&] { settings::writeSettings(settings); });
    });
}

TEST_F(WriteSettings, AFileTheUserMayWriteButNotReplaceIsWrittenInPlace) {
    if (!testing_support::canBecomeOtherUsers())
        GTEST_SKIP() << testing_support::otherUsersSkipReason;
    ::chmod(directory.path.c_str(), 0755);
    struct Case {
        const char* what;
        mode_t folderMode;
        uid_t fileOwner;
        mode_t fileMode;
    };
    // In the first two cases the user cannot replace the file: the folder takes no new entry, or
    // its sticky bit forbids renaming over another's file. In the third a rename would work, but
    // the file would pass from root to the user.
    const Case cases[] = {
        {"a folder the user may not add to", 0755, user, 0644},
        {"someone else's file in a sticky folder", 01777, someoneElse, 0666},
        {"someone else's file in an open folder", 0777, 0, 0666},
    };
    for (const Case& c : cases) {
        const fs::path folder = directory.path / "folder";
        // The umask trims the mode of a new directory, so the chmod after it sets the exact bits,
        // sticky bit included.
        fs::create_directory(folder);
        ::chmod(folder.c_str(), c.folderMode);
        writeBytes(folder / fileName, oldContent);
        ASSERT_EQ(::chown((folder / fileName).c_str(), c.fileOwner, c.fileOwner), 0);
        ::chmod((folder / fileName).c_str(), c.fileMode);
        struct stat before {};
        ::stat((folder / fileName).c_str(), &before);

        EXPECT_EQ(failureAsUser(folder, {"a", "b"}), 0) << c.what;
        EXPECT_EQ(fileBytes(folder / fileName), "a\r\nb\r\n") << c.what;
        struct stat after {};
        ::stat((folder / fileName).c_str(), &after);
        // An unchanged inode number shows the bytes went into the existing file rather than a
        // replacement.
        EXPECT_EQ(after.st_ino, before.st_ino) << c.what << ": the same file";
        EXPECT_EQ(after.st_uid, c.fileOwner) << c.what;
        EXPECT_EQ(after.st_mode & 07777, c.fileMode) << c.what;
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{fileName}) << c.what;
        // Each case starts with a new folder, free of the last one's owner and modes.
        fs::remove_all(folder);
    }
}

TEST_F(WriteSettings, WhatTheUserMayNotWriteIsRefusedAsBefore) {
    if (!testing_support::canBecomeOtherUsers())
        GTEST_SKIP() << testing_support::otherUsersSkipReason;
    ::chmod(directory.path.c_str(), 0755);
    const fs::path folder = directory.path / "folder";
    fs::create_directory(folder);
    EXPECT_EQ(failureAsUser(folder, {"a", "b"}), 75) << "no file, and no right to make one";
    EXPECT_TRUE(namesIn(folder).empty());

    writeBytes(folder / fileName, oldContent);
    ASSERT_EQ(::chown((folder / fileName).c_str(), someoneElse, someoneElse), 0);
    ::chmod((folder / fileName).c_str(), 0644);
    ::chmod(folder.c_str(), 0777);
    // The folder is now open to all, so the user could swap the file by rename; the writer must
    // still refuse, because the file's 0644 gives others no write access.
    EXPECT_EQ(failureAsUser(folder, {"a", "b"}), 75) << "someone else's file, not writable";
    EXPECT_EQ(fileBytes(folder / fileName), oldContent);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{fileName});
}

} // namespace
