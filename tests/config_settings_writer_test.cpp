// Writing the settings file: its exact bytes, and that every refusal of the system gives its
// failure number while the settings already on disk stay as they were.

#include "config/settings.h"
#include "tests/support/failure_of.h"
#include "tests/support/no_free_handles.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/tmpfs_mount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using config::Settings;
using testing_support::failureOf;

// The name is relative, so it resolves against the directory the test entered last.
const char* const fileName = config::settingsFileName;
// Two lines, each ended by CR LF, that readSettings accepts; the read-only mount test reads them
// back as values.
const std::string oldContent = "c:\\old\\mods\\directory\\\r\nc:\\old\\player\\\r\n";

// A file that cannot be opened gives an empty string, so a missing file and an empty one look
// alike here. Binary mode keeps the CR bytes in the comparison.
std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// bytes are written out before the caller goes on.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A directory iterator returns entries in no fixed order, so the names are sorted to compare with
// a literal list.
std::vector<std::string> namesIn(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets its own fixture object and with it its own directory, entered before the test
// body runs.
class WriteSettings : public ::testing::Test {
  protected:
    void SetUp() override { testing_support::enter(directory); }
    testing_support::ScratchDirectory directory;
};

TEST_F(WriteSettings, WritesEachValueWithCrLf) {
    config::writeSettings({"c:\\sound\\", "c:\\player\\"});
    EXPECT_EQ(fileBytes(fileName), "c:\\sound\\\r\nc:\\player\\\r\n");
    // 9 + 2 + 10 + 2 bytes: the two paths and their line ends.
    EXPECT_EQ(fs::file_size(fileName), 23u);

    // Empty values still give a line each, and nothing of the 23 bytes written before may remain.
    config::writeSettings({"", ""});
    EXPECT_EQ(fileBytes(fileName), "\r\n\r\n");
    EXPECT_EQ(namesIn("."), std::vector<std::string>{fileName}) << "no temporary file is left";
}

TEST_F(WriteSettings, ReplacesALongerFileWholeAndKeepsItsBits) {
    // The new content is only 6 bytes, so writing over the old bytes without cutting the file
    // would leave a long tail. Mode 0640 differs from the 0644 a new file gets, which shows that
    // the bits are carried over.
    writeFile(fileName, oldContent + std::string(2000, 'z'));
    ::chmod(fileName, 0640);
    config::writeSettings({"a", "b"});
    EXPECT_EQ(fileBytes(fileName), "a\r\nb\r\n");
    EXPECT_EQ(fs::status(fileName).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(WriteSettings, ANewFileGetsTheOrdinaryBits) {
    // With the mask fixed at 022, 0666 becomes 0644 whatever mask the test run inherited. The mask
    // belongs to the whole process, so it is put back before the checks.
    const mode_t mask = ::umask(022);
    config::writeSettings({"a", "b"});
    ::umask(mask);
    struct stat status {};
    ASSERT_EQ(::stat(fileName, &status), 0);
    // The mask 07777 drops the file type but keeps the set-id and sticky bits, so these must be
    // clear too.
    EXPECT_EQ(status.st_mode & 07777, 0644u);
}

TEST_F(WriteSettings, ReadsBackWhatItWrote) {
    // Each value is 3 + 251 + 1 = 255 characters long; with two line ends the file has 2 * 257 =
    // 514 bytes.
    const Settings longValues{"c:\\" + std::string(251, 'm') + "\\",
                              "d:\\" + std::string(251, 'p') + "\\"};
    config::writeSettings(longValues);
    EXPECT_EQ(fs::file_size(fileName), 514u);
    EXPECT_EQ(config::readSettings(), longValues);
}

TEST_F(WriteSettings, WritesThroughASymbolicLink) {
    fs::create_directory("real");
    writeFile("real/settings", oldContent);
    fs::create_symlink("real/settings", fileName);
    config::writeSettings({"a", "b"});
    // Renaming a new file over the link itself would turn it into a regular file and leave the
    // target unchanged.
    EXPECT_TRUE(fs::is_symlink(fileName));
    EXPECT_EQ(fileBytes("real/settings"), "a\r\nb\r\n");
}

TEST_F(WriteSettings, RefusedFilesKeepWhatWasThere) {
    fs::create_directory(fileName);
    EXPECT_EQ(failureOf([] { config::writeSettings({"a", "b"}); }), 75) << "a directory";
    EXPECT_TRUE(fs::is_directory(fileName));
    // Removing a directory works only while it is empty, so this throws if the refused write left
    // something inside.
    fs::remove(fileName);

    // Root passes every access check, so the mode bits are what make the file read-only.
    writeFile(fileName, oldContent);
    ::chmod(fileName, 0444);
    EXPECT_EQ(failureOf([] { config::writeSettings({"a", "b"}); }), 75) << "a read-only file";
    EXPECT_EQ(fileBytes(fileName), oldContent);
    ::chmod(fileName, 0644);

    {
        // The block ends the object's life before fileBytes needs a handle of its own.
        testing_support::NoFreeHandles noneFree;
        EXPECT_EQ(failureOf([] { config::writeSettings({"a", "b"}); }), 67) << "no free handle";
    }
    EXPECT_EQ(fileBytes(fileName), oldContent);
    EXPECT_EQ(namesIn("."), std::vector<std::string>{fileName});
}

// A full disk and a write-protected one: small tmpfs mounts inside the scratch directory.
TEST_F(WriteSettings, FullDiskIsDiskFullAndTheOldSettingsStay) {
    fs::create_directory("small");
    testing_support::TmpfsMount small((directory.path / "small").string(), 64 * 1024);
    if (!small.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
    // Entered after the mount, because a working directory taken earlier would still be the one
    // underneath it.
    testing_support::enter(directory, "small");
    // The old settings go in before the filler takes the remaining space.
    writeFile(fileName, oldContent);
    testing_support::fillFileSystem(".");
    EXPECT_EQ(failureOf([] { config::writeSettings({"c:\\sound\\", "c:\\player\\"}); }), 61);
    EXPECT_EQ(fileBytes(fileName), oldContent);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(namesIn("."), (std::vector<std::string>{"filler", fileName}));
}

TEST_F(WriteSettings, ReadOnlyFileSystemIsPermissionDenied) {
    fs::create_directory("old");
    fs::create_directory("new");
    testing_support::TmpfsMount withOldFile((directory.path / "old").string(), 64 * 1024);
    testing_support::TmpfsMount empty((directory.path / "new").string(), 64 * 1024);
    if (!withOldFile.mounted || !empty.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
    // Both mounts must still be writable up to here; the old file cannot be placed after the
    // remount.
    writeFile(directory.path / "old" / fileName, oldContent);
    ASSERT_TRUE(testing_support::remountReadOnly(withOldFile));
    ASSERT_TRUE(testing_support::remountReadOnly(empty));

    testing_support::enter(directory, "old");
    // A read-only file system gives 70, whereas a file whose own mode forbids writing gives 75.
    EXPECT_EQ(failureOf([] { config::writeSettings({"a", "b"}); }), 70) << "the file exists";
    EXPECT_EQ(fileBytes(fileName), oldContent);
    EXPECT_EQ(config::readSettings(),
              (Settings{"c:\\old\\mods\\directory\\", "c:\\old\\player\\"}));

    testing_support::enter(directory, "new");
    EXPECT_EQ(failureOf([] { config::writeSettings({"a", "b"}); }), 70) << "a new file";
    EXPECT_TRUE(namesIn(".").empty());
}

} // namespace
