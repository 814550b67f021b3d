// Reading the settings file: the value rule, the two stages of the reader, and the refusals
// of the system that a real "vornload.cfg" can meet.

#include "settings/settings.h"
#include "tests/support/failure_of.h"
#include "tests/support/files.h"
#include "tests/support/no_free_handles.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

using settings::Settings;
using testing_support::failureOf;

// Feeds exact byte strings to the settings reader and compares the two values, or the failure
// number, that come out. The scanner is tested alone first, then the reader on bytes held in
// memory, and last the reader on a real file. A refusal is caught by failureOf and compared as a
// number, with 0 standing for a read that succeeded. The file tests share a fixture that enters a
// scratch directory first, because the settings file is looked up by its bare name in the current
// directory.
TEST(ScanItem, TakesValuesByTheRule) {
    struct Case {
        std::string text;
        std::size_t start;
        std::string value;
        // The index where the scan stopped. After a comma-ended value this is the comma itself:
        // "c:\a,b\" stops at 4, and the caller has to step over it.
        std::size_t next;
    };
    // Leading blanks, tabs and line feeds count towards next: 4 of them, 8 characters of value and
    // 3 trailing blanks give 15. Quotes keep commas and blanks, and next lands just behind the
    // closing quote, so the quoted " a,b " ends at 7. A start beyond the text, 9 in "abc", gives
    // an empty value and next 3.
    const std::vector<Case> cases = {
        {"", 0, "", 0},
        {"    ", 0, "", 4},
        {"c:\\mods\\", 0, "c:\\mods\\", 8},
        {" \t\n c:\\mods\\   ", 0, "c:\\mods\\", 15},
        {"c:\\a,b\\", 0, "c:\\a", 4},
        {"c:\\a  ,b", 0, "c:\\a", 6},
        {"c:\\a\t", 0, "c:\\a\t", 5}, // only blanks are trimmed at the end
        {"\" a,b \" x", 0, " a,b ", 7},
        {"\"no closing", 0, "no closing", 11},
        {"  \"\"", 0, "", 4},
        {"a,b", 2, "b", 3},
        {"abc", 9, "", 3},
    };
    for (const Case& c : cases) {
        const settings::ScannedItem item = settings::scanItem(c.text, c.start);
        EXPECT_EQ(item.value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(item.next, c.next) << '"' << c.text << '"';
    }
}

std::string repeated(char c, std::size_t count) {
    return std::string(count, c);
}

TEST(ReadSettings, ReadsBytesByTheRulesOfTheFile) {
    struct Case {
        const char* name;
        std::string bytes;
        Settings settings; // when failure is 0
        // 0 when both values must be read; otherwise the number the read must fail with.
        int failure;
    };
    // 3 + 251 + 1 = 255 characters.
    const std::string long255 = "c:\\" + repeated('m', 251) + "\\";
    const std::string over512a = repeated('a', 300);
    const std::string over512b = repeated('b', 300);
    // The CR of the first line is the last byte of the first block, its LF the first of the next.
    const std::string acrossBlocks = repeated('x', 511);
    // A CR ends a value and a LF is dropped, so LF-only lines join into one value and the missing
    // second one gives 62. The case with NUL bytes passes its length, since a plain literal would
    // end at the first NUL; its 15 bytes run up to the last CR.
    const std::vector<Case> cases = {
        {"two empty values", "\r\n\r\n", {"", ""}, 0},
        {"the example file", "c:\\sound\\\r\nc:\\player\\\r\n", {"c:\\sound\\", "c:\\player\\"}, 0},
        {"LF-only lines run together", "c:\\a\\\nc:\\b\\\n", {}, 62},
        {"CR-only lines", "c:\\a\\\rc:\\b\\\r", {"c:\\a\\", "c:\\b\\"}, 0},
        {"comma splits the first line", "c:\\a,b\\\r\nc:\\x\\\r\n", {"c:\\a", "b\\"}, 0},
        {"leading blanks and tabs, trailing blanks",
         "  \t c:\\m\\  \r\n\t\tc:\\p\\\r\n",
         {"c:\\m\\", "c:\\p\\"},
         0},
        {"a tab at the end stays", "a\t\r\nb\r\n", {"a\t", "b"}, 0},
        {"quoted with its closing quote",
         "\" c:\\a,b\\ \"\r\nc:\\p\\\r\n",
         {" c:\\a,b\\ ", "c:\\p\\"},
         0},
        {"quoted without a closing quote runs to the end", "\"c:\\a\\\r\nc:\\p\\\r\n", {}, 62},
        {"text behind a closing quote is the next value", "\"c:\\a\\\"x\r\n", {"c:\\a\\", "x"}, 0},
        {"comma behind a closing quote", "\"a\"  ,b\r\n", {"a", "b"}, 0},
        {"byte 26 inside the first value", "c:\\so\x1aund\\\r\nc:\\p\\\r\n", {}, 62},
        {"byte 26 at the start", "\x1a\r\n\r\n", {}, 62},
        {"a value of 255 characters", long255 + "\r\n" + long255 + "\r\n", {long255, long255}, 0},
        {"two values over 512 bytes",
         over512a + "\r\n" + over512b + "\r\n",
         {over512a, over512b},
         0},
        {"CR LF split between blocks", acrossBlocks + "\r\nb\r\n", {acrossBlocks, "b"}, 0},
        {"empty file", "", {}, 62},
        {"blanks only", "   ", {}, 62},
        {"one line", "c:\\sound\\\r\n", {}, 62},
        {"NUL bytes are dropped",
         std::string("c:\\a\0\\\r\n\0c:\\p\\\r\n", 15),
         {"c:\\a\\", "c:\\p\\"},
         0},
        {"a CR right after a dropped LF is dropped", "ab\n\rcd\r\ne\r\n", {"abcd", "e"}, 0},
        {"a blank line is an empty value", "   \r\nc:\\p\\\r\n", {"", "c:\\p\\"}, 0},
        {"CR not followed by LF", "a\rb", {"a", "b"}, 0},
        {"bytes behind the second value are never read",
         "a\r\nb\r\n\x1a\xff garbage",
         {"a", "b"},
         0},
        {"code page 437 bytes kept", "c:\\\x8e\xe1\\\r\n\xff\r\n", {"c:\\\x8e\xe1\\", "\xff"}, 0},
    };
    for (const Case& c : cases) {
        Settings read;
        // The bytes are handed over directly beside a -1, so these cases need no file on disk.
        const int failure = failureOf([&] { read = settings::readSettingsFrom({-1, c.bytes}); });
        EXPECT_EQ(failure, c.failure) << c.name;
        // After a failure nothing was assigned to read, so there are no values to compare.
        if (c.failure == 0) {
            EXPECT_EQ(read, c.settings) << c.name;
        }
    }
}

TEST(ReadSettings, LargeAndOddInputsAreReadByTheRules) {
    // A megabyte of quotes: every pair is an empty value.
    Settings read = settings::readSettingsFrom({-1, repeated('"', 1 << 20)});
    EXPECT_EQ(read, (Settings{"", ""}));

    // A megabyte without a line end is one value; the second is missing.
    EXPECT_EQ(failureOf([] { settings::readSettingsFrom({-1, repeated('x', 1 << 20)}); }), 62);

    // A megabyte of line feeds and NULs is dropped whole.
    std::string dropped;
    // 2^19 rounds of two bytes make 2^20 bytes.
    for (int i = 0; i < (1 << 19); ++i)
        dropped.append(std::string("\n\0", 2));
    // A NUL stands between the last line feed and this CR, so the CR is not dropped as one right
    // after a line feed is. It ends an empty first value, and "a" becomes the second.
    dropped += "\ra\r";
    EXPECT_EQ(settings::readSettingsFrom({-1, dropped}), (Settings{"", "a"}));
}

// GoogleTest builds a new fixture object for each test, so no test sees a file that another one
// left.
class SettingsFile : public ::testing::Test {
  protected:
    void SetUp() override { testing_support::enter(directory); }

    static void writeFile(const std::string& bytes) {
        testing_support::writeBytes(settings::settingsFileName, bytes);
    }

    testing_support::ScratchDirectory directory;
};

TEST_F(SettingsFile, ReadsTheFileOfTheCurrentDirectory) {
    // The value fills five blocks and 440 bytes of a sixth, so it must be joined from several
    // reads.
    const std::string modPath = repeated('m', 3000); // many blocks of 512
    writeFile(modPath + "\r\nc:\\p\\\r\n");
    EXPECT_EQ(settings::readSettings(), (Settings{modPath, "c:\\p\\"}));
}

TEST_F(SettingsFile, RefusalsGiveTheirFailure) {
    // This has to come first, while the scratch directory is still empty.
    EXPECT_EQ(failureOf([] { settings::readSettings(); }), 53) << "missing file";

    std::filesystem::create_directory(settings::settingsFileName);
    EXPECT_EQ(failureOf([] { settings::readSettings(); }), 75) << "a directory of that name";
    // The directory must go before a plain file can be written under the same name.
    std::filesystem::remove(settings::settingsFileName);

    writeFile("");
    EXPECT_EQ(failureOf([] { settings::readSettings(); }), 62) << "empty file";

    // Only a plain file has an end: these would hold the program or never end.
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    for (const char* other : {"fifo", "/dev/zero"}) {
        // The first turn removes the empty file from above, the second the link to the FIFO.
        // Removing a link leaves its target alone.
        std::filesystem::remove(settings::settingsFileName);
        std::filesystem::create_symlink(other, settings::settingsFileName);
        EXPECT_EQ(failureOf([] { settings::readSettings(); }), 75) << other;
    }
}

TEST_F(SettingsFile, NoFreeHandleIsFileNotFound) {
    // The file is there and valid, so the 53 below can only come from the lack of handles.
    writeFile("a\r\nb\r\n");
    int failure = 0;
    {
        // The inner block ends the shortage before the check, so that GoogleTest can open files
        // again if it has to report.
        testing_support::NoFreeHandles noneFree;
        failure = failureOf([] { settings::readSettings(); });
    }
    EXPECT_EQ(failure, 53);
}

} // namespace
