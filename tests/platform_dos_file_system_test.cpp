// The DOS file system over the host's: pattern resolving, directory searches, attributes,
// free space, and the way back from a DOS path to the host file.

#include "loader/directory_listing.h"
#include "platform/file_system/dos_file_system.h"
#include "platform/file_system/dos_names.h"
#include "tests/support/files.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/tmpfs_mount.h"

#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testing_support::makeFile;

// "C:\" and the DOS form of a host directory, as resolved patterns start.
std::string dosPrefix(const fs::path& hostDirectory) {
    // relative_path drops the leading slash, and each part ends with a backslash, so a pattern can
    // be appended directly: /tmp/x gives C:\TMP\X\. Names are put in upper case but not cut to
    // 8.3.
    std::string text = "C:\\";
    for (const auto& part : hostDirectory.relative_path()) {
        std::string name = part.string();
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        text += name + "\\";
    }
    return text;
}

// The failure number the listing reports for a resolution, 0 when there is none.
int failureOf(const platform::PatternResolution& resolution) {
    return loader::failureOf(resolution.error);
}

// Gives the failure number in decimal or the resolved pattern, so that one expected column can
// hold either kind of result.
std::string resolvedOrFailure(std::string_view pattern) {
    const auto resolution = platform::resolvePattern(pattern);
    if (failureOf(resolution) != 0) return std::to_string(failureOf(resolution));
    return platform::patternText(resolution.resolved);
}

TEST(DosFileSystem, ResolvingPatterns) {
    testing_support::ScratchDirectory scratch;
    fs::create_directories(scratch.path / "work");
    testing_support::enter(scratch, "work");
    const std::string here = dosPrefix(scratch.path / "work");
    const std::string parent = dosPrefix(scratch.path);
    // The drive takes 2 characters and 13 times 9 follow, which makes 119; the last component adds
    // 9 for 128, the longest pattern accepted. The H appended in the table makes 129 and fails by
    // length.
    std::string deep = "C:";
    for (int i = 0; i < 13; ++i)
        deep += "\\ABCDEFGH";
    const std::string long128 = deep + "\\ABCD.EFG";
    // Bad names and paths give 64, a drive without a current directory 68. So d:x.mod fails while
    // d:\x.mod, which needs no current directory, resolves. Patterns ending in a separator, in ..
    // or at the drive get *.* as their last component. The zero byte needs the length given, since
    // the string would otherwise end before it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"c:\\sound\\*.mod", "C:\\SOUND\\*.MOD"},
        {"C:/sound/mods/x.mod", "C:\\SOUND\\MODS\\X.MOD"},
        {"/sound\\mods/", "C:\\SOUND\\MODS\\*.*"},
        {"\\sound\\.\\x", "C:\\SOUND\\X"},
        {"\\sound\\old\\..\\x", "C:\\SOUND\\X"},
        {"\\sound\\..", "C:\\*.*"},
        {"\\a\\\\b", "C:\\A\\B"},
        {"\\..", "64"}, // above the root
        {"\\a\\..\\..\\x", "64"},
        {"\\sound\\...\\x", "64"},
        {"\\sound\\..x", "64"},
        {"\\downloads\\x", "C:\\DOWNLOAD.S\\X"}, // a ninth character
        {"\\downloadsx.mod", "64"},              // ... then a second dot
        {"\\a.b.c", "64"},
        {"\\a\x01", "64"},
        {"\\a\x7f", "64"},
        {"\\\x80", "64"},
        {std::string("\\a\0", 3), "64"},
        {long128, long128},
        {long128 + "H", "64"},
        {"c:", here + "*.*"}, // a drive alone
        {"C:\\", "C:\\*.*"},
        {"", here + "*.*"},
        {"x.mod", here + "X.MOD"},
        {"..\\x.mod", parent + "X.MOD"},
        {"c:..", parent + "*.*"},
        {"d:x.mod", "68"},
        {"1:", "68"},
        {"d:\\x.mod", "D:\\X.MOD"}, // drive D fails only when its directory is read
        {"d:\\a+b", "64"},
    };
    for (const auto& [pattern, expected] : cases) {
        EXPECT_EQ(resolvedOrFailure(pattern), expected) << pattern;
    }
    for (char forbidden : std::string("\"+,:;<=>[]|")) {
        EXPECT_EQ(resolvedOrFailure(std::string("\\a") + forbidden), "64") << forbidden;
    }
}

TEST(DosFileSystem, AnyBytesGiveAFailureOrAResolution) {
    std::string pattern;
    // The seed sets both the length, 0 to 39, and the bytes, so a failing pattern comes back on
    // each run. The unsigned arithmetic wraps by definition.
    for (unsigned seed = 1; seed < 3000; ++seed) {
        pattern.clear();
        for (unsigned i = 0, x = seed; i < seed % 40; ++i, x = x * 1103515245 + 12345) {
            // The literal holds 14 characters, and index 14 picks its closing zero, so 15 stays in
            // bounds and zero bytes have two of the 15 places. The shift skips the low bits, which
            // repeat quickly in this kind of generator.
            pattern.push_back(static_cast<char>("\\/.:*?aZ~ \x81\xff\x00+"[(x >> 16) % 15]));
        }
        const auto resolution = platform::resolvePattern(pattern);
        if (failureOf(resolution) != 0) {
            EXPECT_TRUE(failureOf(resolution) == 64 || failureOf(resolution) == 68) << pattern;
            continue;
        }
        platform::DirectorySearch search;
        platform::findFirst(search, resolution.resolved, 0x16); // must not crash
    }
}

TEST(DosFileSystem, CurrentDirectory) {
    testing_support::ScratchDirectory scratch;
    const fs::path inner = fs::path("Mixed Case") / "\xc3\xa9t\xc3\xa9" / "tab\there";
    fs::create_directories(scratch.path / inner);
    testing_support::enter(scratch, inner);
    const std::string prefix = dosPrefix(scratch.path);
    EXPECT_EQ(platform::currentDirectory('c'),
              prefix.substr(3) + "MIXED CASE\\\x82T\x82\\TAB_HERE");
    EXPECT_EQ(platform::currentDirectory('D'), std::nullopt);
    // The process stays in a directory that has lost its path, so drive C now has no current
    // directory either, and a relative pattern fails with 68.
    fs::remove(scratch.path / inner);
    EXPECT_EQ(platform::currentDirectory('C'), std::nullopt);
    EXPECT_EQ(failureOf(platform::resolvePattern("*.*")), 68);
    fs::current_path("/");
    EXPECT_EQ(platform::currentDirectory('C'), "");
}

struct Found {
    std::string name;
    int attribute;
    std::string hostName;
    friend bool operator==(const Found&, const Found&) = default;
};

std::vector<Found> search(const std::string& pattern, std::uint8_t mask) {
    const auto resolution = platform::resolvePattern(pattern);
    // EXPECT rather than ASSERT, because a failed ASSERT returns without a value and does not
    // compile in a function that returns one.
    EXPECT_EQ(failureOf(resolution), 0) << pattern;
    std::vector<Found> found;
    platform::DirectorySearch state;
    for (auto entry = platform::findFirst(state, resolution.resolved, mask); entry;
         entry = platform::findNext(state)) {
        found.push_back({entry->name, entry->attribute, entry->hostName});
    }
    return found;
}

TEST(DosFileSystem, SearchAttributesAndOrder) {
    testing_support::ScratchDirectory scratch;
    const fs::path dir = scratch.path / "Downloads" / "mods";
    fs::create_directories(dir / "sub.mod");
    for (const char* name : {"b.mod", "A.MOD", ".hidden.mod", "long name.mod", "c.txt"}) {
        makeFile(dir / name);
    }
    // A pipe is neither file nor directory and is listed with the system attribute 0x04. Links
    // take the kind of their target, and the one without a target is left out even with mask 0x16.
    ASSERT_EQ(mkfifo((dir / "pipe.mod").c_str(), 0600), 0);
    fs::create_symlink("b.mod", dir / "link.mod");
    fs::create_symlink("sub.mod", dir / "dirlink.mod");
    fs::create_symlink("missing", dir / "broken.mod");
    const std::string pattern = scratch.path.string() + "/Downloads/mods/*.mod";

    // Sorted by the bytes of the host name: the dot (0x2E) comes before A (0x41), and capitals
    // before small letters. Attributes add up: 0x22 is hidden 0x02 plus archive 0x20.
    const std::vector<Found> everything = {
        {"HIDDEN~1.MOD", 0x22, ".hidden.mod"},
        {"A.MOD", 0x20, "A.MOD"},
        {"B.MOD", 0x20, "b.mod"},
        {"DIRLINK.MOD", 0x10, "dirlink.mod"},
        {"LINK.MOD", 0x20, "link.mod"},
        {"LONGNA~1.MOD", 0x20, "long name.mod"},
        {"PIPE.MOD", 0x04, "pipe.mod"},
        {"SUB.MOD", 0x10, "sub.mod"},
    };
    // The mask adds kinds to the ordinary files: hidden 0x02, system 0x04 and directories 0x10
    // make 0x16.
    EXPECT_EQ(search(pattern, 0x16), everything);
    const std::vector<Found> listed = {
        {"A.MOD", 0x20, "A.MOD"},
        {"B.MOD", 0x20, "b.mod"},
        {"DIRLINK.MOD", 0x10, "dirlink.mod"},
        {"LINK.MOD", 0x20, "link.mod"},
        {"LONGNA~1.MOD", 0x20, "long name.mod"},
        {"SUB.MOD", 0x10, "sub.mod"},
    };
    EXPECT_EQ(search(pattern, 0x10), listed);
    // Without 0x10 both directories go as well, the link to one included: six entries less two.
    EXPECT_EQ(search(pattern, 0x00).size(), 4u);
    // Short names and long names both lead through directories.
    EXPECT_EQ(search(scratch.path.string() + "/DOWNLO~1/MODS/long*.mod", 0),
              (std::vector<Found>{{"LONGNA~1.MOD", 0x20, "long name.mod"}}));
    // A missing directory, a pattern without matches and a file in a directory's place each
    // resolve without failure and give an empty listing.
    EXPECT_TRUE(search(scratch.path.string() + "/Downloads/nothing/*.*", 0x16).empty());
    EXPECT_TRUE(search(scratch.path.string() + "/Downloads/mods/*.xm", 0x16).empty());
    EXPECT_TRUE(search(scratch.path.string() + "/Downloads/mods/c.txt/*.*", 0x16).empty());
}

TEST(DosFileSystem, AnExactDosNameWinsOverALongName) {
    testing_support::ScratchDirectory scratch;
    fs::create_directories(scratch.path / "Downloads");
    fs::create_directories(scratch.path / "download.s");
    makeFile(scratch.path / "Downloads" / "in long.mod");
    makeFile(scratch.path / "download.s" / "in short.mod");
    // A dot goes in before the ninth character, so downloads resolves to DOWNLOAD.S. That is the
    // very DOS name of download.s, while Downloads would match as a long name.
    const auto found = search(scratch.path.string() + "/downloads/*.mod", 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].hostName, "in short.mod");
    // A last component without wildcards finds one entry, listed by its DOS name.
    EXPECT_EQ(search(scratch.path.string() + "/downloads", 0x10),
              (std::vector<Found>{{"DOWNLOAD.S", 0x10, "download.s"}}));
    fs::remove_all(scratch.path / "download.s");
    EXPECT_EQ(search(scratch.path.string() + "/downloads", 0x10),
              (std::vector<Found>{{"DOWNLO~1", 0x10, "Downloads"}}));
}

TEST(DosFileSystem, ADirectoryNamedAsItStandsIsThatDirectory) {
    testing_support::ScratchDirectory scratch;
    // Needs a host file system that tells case apart. MODS sorts first and keeps its name, so mods
    // gets MODS~1.
    for (const char* name : {"MODS", "mods"}) {
        fs::create_directories(scratch.path / name);
        makeFile(scratch.path / name / (std::string("in ") + name));
    }
    const auto onlyHostName = [&](const std::string& directory) {
        const auto found = search(scratch.path.string() + "/" + directory + "/*.*", 0);
        return found.size() == 1 ? found[0].hostName : "";
    };
    EXPECT_EQ(onlyHostName("mods"), "in mods");
    EXPECT_EQ(onlyHostName("MODS"), "in MODS");
    // No host directory of that spelling: the DOS names decide, and MODS keeps its own.
    EXPECT_EQ(onlyHostName("Mods"), "in MODS");
    EXPECT_EQ(onlyHostName("MODS~1"), "in mods");
}

TEST(DosFileSystem, HostPathsOfDosPaths) {
    testing_support::ScratchDirectory scratch;
    const fs::path dir = scratch.path / "My Mods";
    fs::create_directories(dir);
    for (const char* name : {"SONG.MOD", "longer name.mod", "\xff.mod", "a.mod"})
        makeFile(dir / name);
    fs::create_symlink("missing", dir / "gone.mod");
    const std::string base = scratch.path.string() + "/my mods/";
    // DOS names may come as padded fields: blanks fill the stem to eight characters before the dot
    // and are dropped.
    EXPECT_EQ(platform::hostPathOf(base + "SONG    .MOD"), (dir / "SONG.MOD").string());
    EXPECT_EQ(platform::hostPathOf(base + "LONGER~1.MOD"), (dir / "longer name.mod").string());
    // The stem has eleven characters: a dot goes in after the eighth, and the one before mod is
    // then a second dot, which does not resolve.
    EXPECT_EQ(platform::hostPathOf(base + "longer name.mod"), std::nullopt); // breaks the rule
    EXPECT_EQ(platform::hostPathOf(base + "_~1     .MOD"), (dir / "\xff.mod").string());
    EXPECT_EQ(platform::hostPathOf(base + "a.mod"), (dir / "a.mod").string());
    // A link without a target, a wildcard and a name of blanks lead to no host path, though *.MOD
    // would match several files.
    EXPECT_EQ(platform::hostPathOf(base + "GONE    .MOD"), std::nullopt);
    EXPECT_EQ(platform::hostPathOf(base + "*.MOD"), std::nullopt);
    EXPECT_EQ(platform::hostPathOf(base + "            "), std::nullopt);
    EXPECT_EQ(platform::hostPathOf(scratch.path.string() + "/none/SONG.MOD"), std::nullopt);

    testing_support::enter(scratch, "My Mods");
    EXPECT_EQ(platform::hostPathOf("c:SONG    .MOD"), (dir / "SONG.MOD").string());
    EXPECT_EQ(platform::hostPathOf("SONG    .MOD"), (dir / "SONG.MOD").string());
    EXPECT_EQ(platform::hostPathOf("..\\MYMODS~1\\A       .MOD"), (dir / "a.mod").string());
    EXPECT_EQ(platform::hostDirectoryOf(""), dir.string());
    EXPECT_EQ(platform::hostNameIn(dir.string(), "LONGER~1.MOD"), "longer name.mod");
}

TEST(DosFileSystem, ReadOnlyFilesAndDirectories) {
    testing_support::ScratchDirectory scratch;
    fs::create_directories(scratch.path / "ro");
    testing_support::TmpfsMount mount((scratch.path / "ro").string(), 1 << 20);
    if (!mount.mounted) GTEST_SKIP() << "no tmpfs can be mounted here";
    fs::create_directories(scratch.path / "ro" / "dir");
    makeFile(scratch.path / "ro" / "file");
    ASSERT_TRUE(testing_support::remountReadOnly(mount));
    // The read-only bit 0x01 is added to both kinds: 0x10 becomes 0x11 and 0x20 becomes 0x21.
    EXPECT_EQ(search(scratch.path.string() + "/ro/*.*", 0x10),
              (std::vector<Found>{{"DIR", 0x11, "dir"}, {"FILE", 0x21, "file"}}));
}

TEST(DosFileSystem, FreeSpaceInFullAndOnAFullFileSystem) {
    testing_support::ScratchDirectory scratch;
    const testing_support::BigAndFullFileSystems mounts(scratch.path);
    if (!mounts.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    // tmpfs hands out whole pages, so a single byte takes 4096 from the free space expected below.
    testing_support::writeBytes(scratch.path / "big" / "x", "x"); // one block in use
    testing_support::fillFileSystem(mounts.full.path);
    const auto freeIn = [](const fs::path& directory) {
        platform::DirectorySearch state;
        // The entry found is ignored: the call ties the state to a directory, and freeSpace works
        // from that state.
        platform::findFirst(state, platform::resolvePattern(directory.string() + "/*.*").resolved,
                            0);
        return platform::freeSpace(state);
    };
    EXPECT_EQ(freeIn(scratch.path / "big"), mounts.bigBytes - 4096);
    EXPECT_EQ(freeIn(scratch.path / "full"), 0u);
}

TEST(DosFileSystem, DirectoryRemovedWhileSearching) {
    testing_support::ScratchDirectory scratch;
    for (int i = 0; i < 50; ++i)
        makeFile(scratch.path / ("f" + std::to_string(i) + ".mod"));
    platform::DirectorySearch state;
    const auto resolved = platform::resolvePattern(scratch.path.string() + "/*.mod").resolved;
    ASSERT_TRUE(platform::findFirst(state, resolved, 0));
    fs::remove_all(scratch.path);
    int rest = 0;
    while (platform::findNext(state))
        ++rest;
    // findFirst gave one of the 50, and the other 49 still come although the files are gone, so
    // the names were read before the removal.
    EXPECT_EQ(rest, 49);
    EXPECT_FALSE(platform::findFirst(state, resolved, 0));
    EXPECT_EQ(platform::freeSpace(state) > 0, true); // the root's file system, not a crash
}

TEST(DosFileSystem, OneHundredThousandGeneratedNamesAreDistinctAndLeadBackToTheirFiles) {
    // Numbered from 0 to 99,999 the stems share their first characters, so once cut for
    // longer numbers they meet: the numbers run into five digits.
    testing_support::ScratchDirectory scratch;
    // Where it can, in memory: 100,000 files are made and removed several times faster there.
    const testing_support::TmpfsMount mount(scratch.path.string(), 1 << 20);
    constexpr int count = 100'000;
    for (int i = 0; i < count; ++i)
        makeFile(scratch.path / ("song " + std::to_string(i) + ".mod"));
    std::set<std::string> names;
    std::vector<Found> sample;
    int found = 0;
    platform::DirectorySearch state;
    const auto resolved = platform::resolvePattern(scratch.path.string() + "/*.mod").resolved;
    for (auto entry = platform::findFirst(state, resolved, 0); entry;
         entry = platform::findNext(state)) {
        EXPECT_TRUE(platform::isShortName(entry->name)) << entry->name;
        names.insert(entry->name);
        // Every 9,973rd entry is kept, eleven in all from 0 to 99,730, so the way back is tried
        // across the whole listing without 100,000 lookups.
        if (found++ % 9973 == 0) sample.push_back({entry->name, entry->attribute, entry->hostName});
    }
    // The count shows that no file was lost; the set, which drops duplicates, shows that no name
    // was given twice.
    EXPECT_EQ(found, count);
    EXPECT_EQ(names.size(), static_cast<std::size_t>(count));
    for (const Found& entry : sample) {
        EXPECT_EQ(platform::hostPathOf(scratch.path.string() + "/" + entry.name),
                  (scratch.path / entry.hostName).string())
            << entry.name;
    }
}

TEST(DosFileSystem, AFolderThatChangesWhileItIsListed) {
    testing_support::ScratchDirectory scratch;
    for (int i = 0; i < 20; ++i) {
        makeFile(scratch.path / ("file " + std::to_string(i) + ".mod"));
        fs::create_directories(scratch.path / ("folder" + std::to_string(i) + ".mod"));
    }
    platform::DirectorySearch state;
    const auto resolved = platform::resolvePattern(scratch.path.string() + "/*.mod").resolved;
    // Byte order puts file 0.mod first, because i sorts before o, so the entry already returned is
    // a file and not one of the folders removed next.
    auto entry = platform::findFirst(state, resolved, 0x10);
    ASSERT_TRUE(entry);
    for (int i = 0; i < 20; ++i) {
        fs::remove(scratch.path / ("folder" + std::to_string(i) + ".mod"));
        makeFile(scratch.path / ("new " + std::to_string(i) + ".mod"));
    }
    // What was read stays the listing; folders gone meanwhile are left out.
    std::vector<std::string> rest;
    while ((entry = platform::findNext(state)))
        rest.push_back(entry->hostName);
    // 40 entries were read, less the one already returned and the 20 folders: 19. The new files
    // were not in what was read, so they must not show up.
    EXPECT_EQ(rest.size(), 19u);
    for (const std::string& name : rest)
        EXPECT_TRUE(name.starts_with("file ")) << name;
    // The next search reads the folder as it is now.
    EXPECT_EQ(search(scratch.path.string() + "/*.mod", 0x10).size(), 40u);
}

} // namespace
