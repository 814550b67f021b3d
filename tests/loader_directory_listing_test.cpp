// The directory listing as the browser reads it back: every cell of the text window.

#include "console/text_console.h"
#include "loader/directory_listing.h"
#include "platform/file_system/dos_file_system.h"
#include "tests/support/console_rows.h"
#include "tests/support/failure_of.h"
#include "tests/support/files.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/tmpfs_mount.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/statvfs.h>

namespace {

namespace fs = std::filesystem;
using testing_support::makeFile;
using testing_support::padded;
using testing_support::rowCodes;

// Reads the process's working directory on each call, so it must be called after the test has
// entered its directory; value() throws if no directory comes back.
std::string header() {
    return "C:\\" + platform::currentDirectory('C').value();
}

// Stands for a free-space line whose figure cannot be known exactly: the directory lies on
// a file system that others write to.
const std::string someFreeSpace = "\x01";

// A scratch directory on a private tmpfs where one can be mounted, so that the free space
// the listing shows cannot change under the test.
struct ListingDirectory {
    // Must stay declared before mount: mount's initialiser reads scratch.path, and members are
    // destroyed in reverse order, so the mount goes before the directory it sits on.
    testing_support::ScratchDirectory scratch;
    testing_support::TmpfsMount mount{scratch.path.string(), 16 << 20};
    fs::path path() const { return scratch.path; }
};

std::string freeLine(const ListingDirectory& directory) {
    // With no private mount the figure could change between the listing and this call, so the
    // marker is returned and expectWindow checks only the line's form.
    if (!directory.mount.mounted) return someFreeSpace;
    struct statvfs status {};
    EXPECT_EQ(statvfs(directory.path().c_str(), &status), 0);
    // The block count is widened to 64 bits before the multiplication, so a large file system
    // cannot overflow the product. 4096 free blocks of 4096 bytes give " 16777216 Bytes free".
    return " " + std::to_string(std::uint64_t{status.f_bavail} * status.f_frsize) + " Bytes free";
}

struct Listing {
    console::TextConsole console;
    int failure = 0;
};

// Lists a pattern on a cleared screen.
std::unique_ptr<Listing> list(const std::string& pattern) {
    auto listing = std::make_unique<Listing>();
    // Starts from blank cells with the cursor at the top, so whatever expectWindow finds was put
    // there by the listing alone.
    console::clearScreen(listing->console);
    // The failure is kept as a number rather than ending the test, so the caller can still inspect
    // what the listing left on the console.
    listing->failure = testing_support::failureOf(
        [&] { loader::showDirectoryListing(listing->console, pattern); });
    return listing;
}

// Rows 1-24 as they should read, and the cursor row.
void expectWindow(const Listing& listing, const std::vector<std::string>& rows, int cursorRow) {
    for (int row = 1; row <= console::windowRows; ++row) {
        const auto index = static_cast<std::size_t>(row - 1);
        // Rows past the end of the vector are expected blank, so stray output below the listing
        // fails too. An empty vector demands a wholly blank window.
        const std::string expected = index < rows.size() ? rows[index] : "";
        if (expected == someFreeSpace) {
            // The pattern has to match the whole row. Its first digit is 1 to 9, so a zero figure
            // or a leading zero is refused.
            EXPECT_THAT(rowCodes(listing.console, row),
                        testing::MatchesRegex(" [1-9][0-9]* Bytes free *"));
        } else {
            EXPECT_EQ(rowCodes(listing.console, row), padded(expected)) << "row " << row;
        }
    }
    EXPECT_EQ(console::cursorRow(listing.console), cursorRow);
    EXPECT_EQ(console::cursorColumn(listing.console), 1);
}

TEST(DirectoryListing, TheExampleDirectory) {
    ListingDirectory directory;
    const fs::path sound = directory.path() / "sound";
    fs::create_directories(directory.path() / "games");
    fs::create_directories(sound / "old.mod");
    for (const char* name :
         {"intro.mod", "battle.mod", ".x.mod", "nd.mod", "spacetrk.mod", "readme.txt"}) {
        makeFile(sound / name);
    }
    // The working directory is games while the pattern points into sound, so a header naming the
    // listed directory instead of the current one would fail.
    testing_support::enter(directory.scratch, "games");
    const auto listing = list(sound.string() + "/*.mod");
    ASSERT_EQ(listing->failure, 0);
    // Entries come in host-name order; the header names the working directory.
    expectWindow(*listing,
                 {header(),
                  "BATTLE  .MOD      INTRO   .MOD      ND      .MOD      OLD     .MOD<DIR> ",
                  "SPACETRK.MOD      ", freeLine(directory)},
                 5);
    EXPECT_EQ(console::readCell(listing->console, 1, 2), ':');
    EXPECT_EQ(console::readCell(listing->console, 1, 3), '\\');
    // header() takes its text from the platform code, so these literal checks pin the drive, the
    // upper case and the last component independently of it.
    EXPECT_TRUE(rowCodes(listing->console, 1).starts_with("C:\\TMP\\"));
    EXPECT_TRUE(rowCodes(listing->console, 1).find("\\GAMES ") != std::string::npos);
}

// The rows n entries fill, from the header to the free-space line, before any scrolling;
// the entries numbered from `first` on.
std::vector<std::string> rowsOf(int entries, const std::string& free, int first = 1) {
    // Every entry takes 18 cells: eight for the name, four for the extension and six that are
    // blank or hold "<DIR> ". Four entries make a row of 72 cells.
    std::vector<std::string> rows = {header()};
    std::string row;
    for (int i = 1; i <= entries; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "F%03d    .MOD      ", first + i - 1);
        row += name;
        if (i % 4 == 0) rows.push_back(std::exchange(row, ""));
    }
    // Pushed even when empty: after a multiple of four entries a blank row stands before the
    // free-space line. Four entries give the header, one full row, a blank row and the free line.
    rows.push_back(row);
    rows.push_back(free);
    return rows;
}

TEST(DirectoryListing, RowsUsedAndScrolling) {
    // The counts sit on the edges: 4 fills a row exactly, 83 is the most that fits without
    // scrolling, 84 scrolls once and 90 twice.
    for (int entries : {1, 4, 5, 83, 84, 90}) {
        SCOPED_TRACE(entries);
        ListingDirectory directory;
        for (int i = 1; i <= entries; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "f%03d.mod", i);
            makeFile(directory.path() / name);
        }
        testing_support::enter(directory.scratch);
        const auto listing = list("*.MOD");
        ASSERT_EQ(listing->failure, 0);
        std::vector<std::string> rows = rowsOf(entries, freeLine(directory));
        const int used = static_cast<int>(rows.size());
        EXPECT_EQ(used, 3 + entries / 4);
        // The extra 1 is the row the cursor needs after the last line. With 24 window rows, 83
        // entries use 23 and scroll nothing; 84 use 24 and scroll one, which takes the header off
        // the top.
        const int scrolls = std::max(0, used + 1 - console::windowRows);
        rows.erase(rows.begin(), rows.begin() + scrolls);
        expectWindow(*listing, rows, std::min(4 + entries / 4, console::windowRows));
    }
}

struct PageCase {
    // The number of files in the directory, not on the page. Pages hold 64 entries, but a first
    // page takes up to 67 when that is the whole listing: 67 files make one page, 68 make two of
    // 64 and 4.
    int entries;
    std::size_t page;
    int firstShown; // the number of the page's first entry
    int shown;
    std::size_t pageCount;
};

// A page is the listing of its own entries only, laid out as a listing of that many; a page
// past the last lists none. Up to 67 entries the first page holds them all.
TEST(DirectoryListing, PagesOfALongListing) {
    // Page 2 of 67 files still shows entries 65 to 67, although the page count is 1. For page 4 of
    // 129 files firstShown is 0 and goes unused, since rowsOf then adds no entries.
    for (const PageCase c :
         {PageCase{1, 1, 1, 1, 1}, PageCase{67, 1, 1, 67, 1}, PageCase{67, 2, 65, 3, 1},
          PageCase{68, 1, 1, 64, 2}, PageCase{68, 2, 65, 4, 2}, PageCase{128, 2, 65, 64, 2},
          PageCase{129, 2, 65, 64, 3}, PageCase{129, 3, 129, 1, 3}, PageCase{129, 4, 0, 0, 3}}) {
        SCOPED_TRACE(std::to_string(c.entries) + " entries, page " + std::to_string(c.page));
        ListingDirectory directory;
        for (int i = 1; i <= c.entries; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "f%03d.mod", i);
            makeFile(directory.path() / name);
        }
        testing_support::enter(directory.scratch);
        Listing listing;
        console::clearScreen(listing.console);
        const loader::ListedPage listed = loader::showListingPage(listing.console, "*.MOD", c.page);
        EXPECT_EQ(listed.shown, static_cast<std::size_t>(c.shown));
        EXPECT_EQ(listed.pageCount, c.pageCount);
        // No scrolling to allow for here: the fullest page, 67 entries, uses 19 rows and leaves
        // the cursor on row 20.
        expectWindow(listing, rowsOf(c.shown, freeLine(directory), c.firstShown), 4 + c.shown / 4);
    }
}

TEST(DirectoryListing, DirectoriesNamesAndPatterns) {
    ListingDirectory directory;
    fs::create_directories(directory.path() / "sub.mod");
    for (const char* name : {"abcdefgh.mod", "\xff.mod", "a\xffz.mod", "my favourite song.mod"}) {
        makeFile(directory.path() / name);
    }
    testing_support::enter(directory.scratch);
    // Host names sort by unsigned byte value, so "abcdefgh" precedes "a\xffz" and the name
    // starting with \xff comes last, alone on the second row.
    const std::string entries = "ABCDEFGH.MOD      A\xffZ     .MOD      MYFAVO~1.MOD      "
                                "SUB     .MOD<DIR> ";
    // Letter case, a drive prefix and a leading "./" must make no difference to the result.
    for (const char* pattern : {"*.mod", "C:*.MOD", "./*.Mod"}) {
        SCOPED_TRACE(pattern);
        const auto listing = list(pattern);
        ASSERT_EQ(listing->failure, 0);
        // A name may hold code 255 but not begin with it: that cell would read as empty.
        expectWindow(*listing, {header(), entries, "_~1     .MOD      ", freeLine(directory)},
                     5);
    }
    // A pattern without wildcards that names a subdirectory lists that one entry.
    const auto one = list("sub.mod");
    ASSERT_EQ(one->failure, 0);
    expectWindow(*one, {header(), "SUB     .MOD<DIR> ", freeLine(directory)}, 4);
}

TEST(DirectoryListing, ReadOnlyDirectoryShowsNoDirMarkUnlessEveryModuleFileIsListed) {
    ListingDirectory directory;
    fs::create_directories(directory.path() / "plain.dir");
    fs::create_directories(directory.path() / "sealed.dir");
    testing_support::TmpfsMount mount((directory.path() / "sealed.dir").string(), 1 << 20);
    if (!mount.mounted || !testing_support::remountReadOnly(mount)) {
        GTEST_SKIP() << "no read-only file system can be mounted here";
    }
    testing_support::enter(directory.scratch);
    const auto listing = list("*.dir");
    ASSERT_EQ(listing->failure, 0);
    expectWindow(*listing, {header(), "PLAIN   .DIR<DIR> SEALED  .DIR      ", freeLine(directory)},
                 4);
    // The listing of every module file, which enters folders, marks every one alike.
    console::TextConsole all;
    console::clearScreen(all);
    loader::showListingPage(all, "*.*", 1, listing::ListingChoice{true});
    EXPECT_EQ(rowCodes(all, 2), padded("PLAIN   .DIR<DIR> SEALED  .DIR<DIR> "));
}

TEST(DirectoryListing, DeepWorkingDirectoryKeepsTheHeaderOnOneRow) {
    ListingDirectory directory;
    fs::path deep = directory.path();
    for (int i = 0; i < 12; ++i)
        deep /= "level-" + std::to_string(i);
    fs::create_directories(deep);
    makeFile(deep / "x.mod");
    testing_support::enter(directory.scratch, fs::relative(deep, directory.path()));
    // Guards the premise: a header of 80 characters or fewer would fit as it is, and the
    // shortening would go untested.
    ASSERT_GT(header().size(), 80u);

    const auto listing = list("*.mod");
    ASSERT_EQ(listing->failure, 0);
    const std::string current = platform::currentDirectory('C').value();
    // The longest run of whole trailing components that fits behind "C:\...\".
    std::string tail = current;
    // 7 is the length of "C:\...\", which leaves 73 cells for the tail. Each pass drops one
    // leading component with its backslash. LEVEL-3 to LEVEL-11 come to exactly 73, so the loop
    // stops there with the row completely full.
    while (7 + tail.size() > 80)
        tail = tail.substr(tail.find('\\') + 1);
    expectWindow(*listing, {"C:\\...\\" + tail, "X       .MOD      ", freeLine(directory)}, 4);
    EXPECT_TRUE(tail.ends_with("LEVEL-10\\LEVEL-11"));
}

TEST(DirectoryListing, FreeSpaceInFullAndNone) {
    testing_support::ScratchDirectory scratch;
    const testing_support::BigAndFullFileSystems mounts(scratch.path);
    if (!mounts.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    makeFile(scratch.path / "big" / "a.mod");
    makeFile(scratch.path / "full" / "a.mod");
    // Runs after a.mod is created, since a full file system may have no room left for it.
    testing_support::fillFileSystem(mounts.full.path);
    testing_support::enter(scratch);
    const auto bigListing = list("big\\*.mod");
    // The figure is 5 times 2^30, beyond what 32 bits can hold, so a truncated or capped count
    // would show. The header still names the scratch directory, not big.
    expectWindow(*bigListing, {header(), "A       .MOD      ", " 5368709120 Bytes free"}, 4);
    const auto fullListing = list("full\\*.mod");
    expectWindow(*fullListing, {header(), "A       .MOD      ", " 0 Bytes free"}, 4);
}

TEST(DirectoryListing, FailuresAndWhatTheyLeave) {
    testing_support::ScratchDirectory scratch;
    makeFile(scratch.path / "a.txt");
    testing_support::enter(scratch);
    // A drive other than C gives 68 before anything is written: the window stays blank and the
    // cursor stays on row 1.
    for (const char* pattern : {"d:*.*", "D:\\x", "z:"}) {
        const auto listing = list(pattern);
        EXPECT_EQ(listing->failure, 68) << pattern;
        expectWindow(*listing, {}, 1);
    }
    // Malformed names give 64, also with nothing written. "d:\a|b" shows the order of the checks:
    // the bad name is reported ahead of the drive, which alone would give 68.
    for (const char* pattern : {"a+b", "\\..", "x\\...\\", "abcdefghi.mod", "d:\\a|b"}) {
        const auto listing = list(pattern);
        EXPECT_EQ(listing->failure, 64) << pattern;
        expectWindow(*listing, {}, 1);
    }
    // A well-formed pattern that finds nothing gives 53, but only once the header is out, so row 1
    // is filled and the cursor is on row 2. "A.TX" must not match a.txt by its beginning.
    for (const char* pattern : {"*.mod", "missing\\*.*", "a.txt\\*.*", "A.TX"}) {
        const auto listing = list(pattern);
        EXPECT_EQ(listing->failure, 53) << pattern;
        expectWindow(*listing, {header()}, 2);
    }
}

} // namespace
