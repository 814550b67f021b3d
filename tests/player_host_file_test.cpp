// The loader's argument mapped back to the host file with the listing's own name rules.

#include "player/host_file.h"
#include "tests/support/files.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace fs = std::filesystem;

// The directory part keeps its closing separator, so directory and name joined give the argument
// back without its padding. Slash, backslash and the drive's colon all count as separators,
// whichever comes last: "c:\x/y\README" splits after "y\", and "C:SONG    .MOD" after the colon.
// Blanks go only before the dot and at the end; the one inside "my song.mod" is part of the name.
TEST(PlayerHostFile, TheArgumentSplitsAtTheLastSeparatorAndLosesItsPadding) {
    const struct {
        const char* argument;
        const char* directory;
        const char* name;
    } cases[] = {
        {"/mods/SONG    .MOD", "/mods/", "SONG.MOD"},
        {"C:\\SOUND\\LONGNA~1.MOD", "C:\\SOUND\\", "LONGNA~1.MOD"},
        {"c:\\x/y\\README      ", "c:\\x/y\\", "README"},
        {"C:SONG    .MOD", "C:", "SONG.MOD"},
        {"SONG .MOD", "", "SONG.MOD"},
        {"/m/my song.mod", "/m/", "my song.mod"},
        {"/mods/", "/mods/", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const player::ModuleArgument split = player::splitArgument(c.argument);
        EXPECT_EQ(split.directory, c.directory) << c.argument;
        EXPECT_EQ(split.name, c.name) << c.argument;
    }
}

TEST(PlayerHostFile, ListedNamesInAnyFormFindTheirHostFiles) {
    testing_support::ScratchDirectory scratch;
    const fs::path mods = scratch.path / "mods";
    fs::create_directories(mods / "SUB");
    // SUB has to exist before its file is written. One byte of content will do, since the lookup
    // goes by name and no module is loaded. The two names starting with LONGNA in either case are
    // there to share a stem, which gives ~1 and ~2 and leaves ~3 unfound.
    for (const char* name : {"SONG.MOD", "lower.mod", "LongName Tune.mod", "longname other.mod",
                             "NOEXT", "SUB/INNER.MOD"})
        testing_support::writeBytes(mods / name, "x");
    const std::string linux = mods.string() + "/";
    std::string dos = mods.string() + "\\";
    // The same absolute path with backslashes throughout: "/a/mods/" becomes "\a\mods\", and some
    // cases put a drive letter in front of it.
    std::replace(dos.begin(), dos.end(), '/', '\\');

    // A padded extension must match in full, so "MO " is not MOD, and "*" is an ordinary
    // character, not a wildcard.
    const struct {
        std::string argument;
        const char* hostName; // nullptr: not found
    } cases[] = {
        {linux + "SONG    .MOD", "SONG.MOD"},
        {linux + "song    .mod", "SONG.MOD"},
        {linux + "SONG.MOD", "SONG.MOD"},
        {linux + "SONG .MOD", "SONG.MOD"},
        {linux + "LOWER   .MOD", "lower.mod"},
        {linux + "lower.mod", "lower.mod"},
        {linux + "LONGNA~1.MOD", "LongName Tune.mod"},
        {linux + "longna~2.mod", "longname other.mod"},
        {linux + "NOEXT       ", "NOEXT"},
        {linux + "SUB\\INNER   .MOD", "SUB/INNER.MOD"},
        {dos + "SONG    .MOD", "SONG.MOD"},
        {"C:" + dos + "LONGNA~1.MOD", "LongName Tune.mod"},
        {"c:" + dos + "sub\\inner.mod", "SUB/INNER.MOD"},
        {linux + "LONGNA~3.MOD", nullptr},
        {linux + "MISSING .MOD", nullptr},
        {linux + "SONG    .MO ", nullptr},
        {linux + "*       .MOD", nullptr},
        {linux + "SUB         ", "SUB"}, // found: vorn itself says it is a folder
        // Host names typed by hand, blanks, case and length as they are.
        {linux + "LongName Tune.mod", "LongName Tune.mod"},
        {linux + "longname other.mod", "longname other.mod"},
        {dos + "LongName Tune.mod", nullptr}, // a host name only with host separators
        {linux + "longname tune.mod", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        const player::HostFile file = player::findHostFile(c.argument);
        // The folder exists in each case, so directoryFound holds even where the name has no file:
        // the two failures are told apart.
        EXPECT_TRUE(file.directoryFound);
        EXPECT_EQ(file.found, c.hostName != nullptr);
        if (c.hostName) {
            // Compared as text, so the path must carry the spelling on disk: "sub\inner.mod" has
            // to come back as SUB/INNER.MOD.
            EXPECT_EQ(file.hostPath, (mods / c.hostName).string());
            // Path comparison tells "mods/" from "mods", so hostDirectory must come without a
            // closing slash.
            EXPECT_EQ(fs::path(file.hostDirectory), (mods / c.hostName).parent_path());
        }
    }

    // One folder is missing below an existing one, the other from the root down. Both elements
    // must be std::string for the braced list to have a single type.
    for (const std::string& missing :
         {linux + "NOSUCH\\SONG    .MOD", std::string("/no/such/dir/SONG.MOD")}) {
        const player::HostFile file = player::findHostFile(missing);
        EXPECT_FALSE(file.directoryFound) << missing;
        EXPECT_FALSE(file.found) << missing;
    }

    // The next two names have no folder part and are looked up from the working directory.
    testing_support::enter(scratch, "mods");
    const player::HostFile relative = player::findHostFile("song    .mod");
    // fs::canonical throws on a path that does not exist, so a failed lookup has to stop the test
    // here.
    ASSERT_TRUE(relative.found);
    EXPECT_EQ(fs::canonical(relative.hostPath), fs::canonical(mods / "SONG.MOD"));
    const player::HostFile typed = player::findHostFile("LongName Tune.mod");
    ASSERT_TRUE(typed.found);
    // A name typed exactly comes back as it was typed, with "." standing for its folder instead of
    // an empty string.
    EXPECT_EQ(typed.hostPath, "LongName Tune.mod");
    EXPECT_EQ(typed.hostDirectory, ".");
}

// The listing shows song.mod as "SONG    .MOD", and a file literally named so as SONG~1.MOD.
// A name that some host file has exactly is that file; only the others go through the DOS
// names. The loader's Enter does not depend on this: it hands over the file it checked.
TEST(PlayerHostFile, AnExactHostNameIsThatFileAndOnlyOtherNamesAreDosNames) {
    testing_support::ScratchDirectory scratch;
    testing_support::writeBytes(scratch.path / "song.mod", "lower");
    testing_support::writeBytes(scratch.path / "SONG    .MOD", "blanks");
    const std::string folder = scratch.path.string() + "/";
    // "SONG.MOD" matches neither file exactly, so it is read as a DOS name and finds song.mod;
    // "SONG~1  .MOD" first loses its padding, then finds the file with the blanks.
    const struct {
        std::string argument;
        const char* hostName;
    } cases[] = {
        {folder + "SONG    .MOD", "SONG    .MOD"}, {folder + "song.mod", "song.mod"},
        {folder + "SONG.MOD", "song.mod"},         {folder + "SONG~1  .MOD", "SONG    .MOD"},
        {folder + "SONG~1.MOD", "SONG    .MOD"},
    };
    for (const auto& c : cases) {
        const player::HostFile file = player::findHostFile(c.argument);
        ASSERT_TRUE(file.found) << c.argument;
        EXPECT_EQ(file.hostPath, (scratch.path / c.hostName).string()) << c.argument;
    }
    // The first argument alone would find the file with the blanks, as the first case shows; the
    // path given second overrides it.
    const player::HostFile checked =
        player::findHostFile(folder + "SONG    .MOD", folder + "song.mod");
    EXPECT_EQ(checked.hostPath, folder + "song.mod") << "the file the loader checked";
    EXPECT_FALSE(checked.literal);
}

} // namespace
