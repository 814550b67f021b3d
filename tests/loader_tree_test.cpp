// vornload --all in a tree of folders: folders listed as "<DIR>" among the files, archives and
// play lists listed as files, Enter into a folder and back with "..", the player's argument
// naming a file below by the folders' DOS names, and, after the player, the folder it was in
// listed with the highlight on the song the player names. Without --all the listing is the
// one of *.mod files it always was. The player is the stand-in that records its calls.

#include "platform/file_system/dos_file_system.h"
#include "platform/file_system/dos_names.h"
#include "tests/support/console_rows.h"
#include "tests/support/launch_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// Two levels below modPath, each with module files, archives, play lists and files that are
// none of these.
const std::vector<std::string> treeFiles{
    "Alpha.mod",
    "notes.txt",
    "pack.zip",
    "best.m3u",
    "zz.lha",
    "Composers/tune.xm",
    "Composers/set.7z",
    "Composers/list.pls",
    "Composers/cover.jpg",
    "Composers/Jogeir Liljedahl/Space Debris.mod",
    "Composers/Jogeir Liljedahl/bundle.tar.gz",
    "Composers/Jogeir Liljedahl/mix.m3u8",
    "Composers/Jogeir Liljedahl/old.tgz",
};

// The header a folder's listing shows: its host path as DOS shows a directory.
std::string headerOf(const std::string& hostPath) {
    std::string header = "C:\\" + platform::dosDirectoryText(hostPath);
    return padded(header.size() > 80 ? header.substr(0, 80) : header);
}

void enterAt(LaunchRun& run, int row, int column, const std::string& headerEnd) {
    const std::size_t since = run.session->output.size();
    sendBytes(*run.session, "\r");
    ASSERT_TRUE(pumpUntil(*run.session, [&](const VtermScreen& s) {
        return run.session->output.size() > since && showsHelpText(s) &&
               rowText(s, 1).find(headerEnd) != std::string::npos &&
               onlyHighlightAt(s, row, column);
    })) << dump(run.session->screen);
}

void highlightAt(LaunchRun& run, const std::string& keys, int row, int column) {
    sendBytes(*run.session, keys);
    ASSERT_TRUE(pumpUntil(*run.session, [&](const VtermScreen& s) {
        return onlyHighlightAt(s, row, column);
    })) << dump(run.session->screen);
}

TEST(Tree, FoldersAreEnteredAndLeftAndAFileTwoLevelsDownReachesThePlayer) {
    LaunchRun run("mods", "player", treeFiles);
    run.installRecorder();
    run.start({}, {"--all"});
    const VtermScreen& screen = run.session->screen;
    const std::string top = run.modPath.substr(0, run.modPath.size() - 1);
    EXPECT_EQ(rowCodes(screen, 1), headerOf(top)) << dump(screen);
    EXPECT_EQ(rowCodes(screen, 2),
              padded("ALPHA   .MOD      COMPOS~1    <DIR> BEST    .M3U      PACK    .ZIP      "))
        << dump(screen);
    EXPECT_EQ(rowCodes(screen, 3), padded("ZZ      .LHA      ")) << dump(screen);

    highlightAt(run, right, 2, 19);
    enterAt(run, 2, 1, "\\COMPOSERS");
    EXPECT_EQ(rowCodes(screen, 1), headerOf(top + "/Composers"));
    EXPECT_EQ(rowCodes(screen, 2),
              padded("..          <DIR> JOGEIR~1    <DIR> LIST    .PLS      SET     .7Z       "))
        << dump(screen);
    EXPECT_EQ(rowCodes(screen, 3), padded("TUNE    .XM       ")) << dump(screen);

    highlightAt(run, right, 2, 19);
    EXPECT_TRUE(screenContains(screen, "Jogeir Liljedahl")) << dump(screen);
    enterAt(run, 2, 1, "\\JOGEIR LILJEDAHL");
    EXPECT_EQ(rowCodes(screen, 2),
              padded("..          <DIR> SPACED~1.MOD      BUNDLE~1.GZ       MIX~1   .M3U      "))
        << dump(screen);
    EXPECT_EQ(rowCodes(screen, 3), padded("OLD     .TGZ      ")) << dump(screen);

    // A module and an archive two levels down, each named by the folders' DOS names.
    highlightAt(run, right, 2, 19);
    run.launchAndWaitForRedraw();
    EXPECT_NE(rowText(screen, 1).find("\\JOGEIR LILJEDAHL"), std::string::npos)
        << "the folder it was in\n"
        << dump(screen);
    highlightAt(run, right + right, 2, 37);
    run.launchAndWaitForRedraw();
    const std::string below = run.modPath + "COMPOS~1/JOGEIR~1/";
    const std::vector<Call> expected{{run.playerPath + "vorn", "--all", below + "SPACED~1.MOD"},
                                     {run.playerPath + "vorn", "--all", below + "BUNDLE~1.GZ "}};
    EXPECT_EQ(recordedCalls(run.log), expected);
    EXPECT_EQ(platform::hostPathOf(expected[0].back()),
              run.modPath + "Composers/Jogeir Liljedahl/Space Debris.mod");

    // Back up: each time the highlight on the folder just left; above modPath is no "..".
    enterAt(run, 2, 19, "\\COMPOSERS");
    EXPECT_EQ(rowCodes(screen, 1), headerOf(top + "/Composers"));
    highlightAt(run, left, 2, 1);
    enterAt(run, 2, 19, "\\MODS");
    EXPECT_EQ(rowCodes(screen, 1), headerOf(top));
    EXPECT_EQ(entryAt(screen, 2, 1), "ALPHA   .MOD");
    EXPECT_EQ(recordedCalls(run.log).size(), 2u) << "entering and leaving started no player";
    EXPECT_EQ(run.escape(), 0);
}

// A DOS modPath ("C:\...\MODS\") puts "\" after each folder, as it does after its own.
TEST(Tree, TheFoldersOfADosModPathEndWithABackslash) {
    LaunchRun run("mods", "player", {"Sub/IN.MOD"});
    run.installRecorder();
    std::string dosModPath = "C:" + run.modPath;
    std::replace(dosModPath.begin(), dosModPath.end(), '/', '\\');
    writeLoaderSettings(run.folder.path, dosModPath, run.playerPath);
    run.start({}, {"--all"});
    enterAt(run, 2, 1, "\\SUB");
    highlightAt(run, right, 2, 19);
    run.launchAndWaitForRedraw();
    const std::vector<Call> expected{{run.playerPath + "vorn", "--all", dosModPath + "SUB\\IN      .MOD"}};
    EXPECT_EQ(recordedCalls(run.log), expected);
    EXPECT_EQ(run.escape(), 0);
}

// playerPath, "vorn --all ", modPath, the folders and the 12 cells: 124 bytes run, 125 end
// the loader with "Illegal function call", the player not started.
TEST(Tree, TheCommandLineLimitCountsTheFolders) {
    for (const int extra : {0, 1}) {
        SCOPED_TRACE(extra);
        ScratchDirectory probe;
        const int folderLength = static_cast<int>(probe.path.string().size());
        const int playerNameLength = 124 + extra - 41 - 2 * folderLength;
        if (playerNameLength < 1) GTEST_SKIP() << "the temporary directory's name is too long";
        LaunchRun run("m", std::string(static_cast<std::size_t>(playerNameLength), 'p'),
                      {"ABCDEFGH/ABC/A.MOD"});
        run.installRecorder();
        run.start({}, {"--all"});
        enterAt(run, 2, 1, "\\ABCDEFGH");
        highlightAt(run, right, 2, 19);
        enterAt(run, 2, 1, "\\ABC");
        highlightAt(run, right, 2, 19);
        const std::string line =
            run.playerPath + "vorn --all " + run.modPath + "ABCDEFGH/ABC/A       .MOD";
        ASSERT_EQ(line.size(), static_cast<std::size_t>(124 + extra));
        if (extra == 0) {
            run.launchAndWaitForRedraw(2, 1);
            EXPECT_EQ(recordedCalls(run.log).size(), 1u);
            EXPECT_EQ(run.escape(), 0);
            continue;
        }
        sendBytes(*run.session, "\r");
        ASSERT_TRUE(pumpUntil(*run.session, [](const VtermScreen& s) {
            return screenContains(s, "Illegal function call in module VORNLOAD at address ");
        })) << dump(run.session->screen);
        EXPECT_FALSE(fs::exists(run.log)) << "nothing was started";
        pumpFor(*run.session, std::chrono::milliseconds(600)); // past the typed-ahead pause
        sendBytes(*run.session, "x");
        EXPECT_EQ(waitForExit(*run.session), 0);
    }
}

// The player names the song it played last (its 12 cells): with --all the loader lists its
// folder with the highlight on it, on whatever page; a name no longer listed leaves the
// highlight on the first entry; without --all only the song's page is opened, as ever.
TEST(Tree, AfterThePlayerTheHighlightStandsOnTheSongItNamed) {
    struct BackCase {
        std::string label;
        bool all;
        bool below; // the 108 entries in a folder below modPath: 107 files and ".."
        std::string answer;
        std::string page; // row 25's page line
        int row;          // where the highlight stands then
        int column;
        std::string highlighted;
    };
    const std::vector<BackCase> cases{
        {"page 2 of modPath", true, false, "M100    .MOD", "Page 2 of 2", 10, 55, "M100    .MOD"},
        {"page 1 of modPath", true, false, "M007    .MOD", "Page 1 of 2", 3, 37, "M007    .MOD"},
        {"page 2 below, after ..", true, true, "M100    .MOD", "Page 2 of 2", 11, 1,
         "M100    .MOD"},
        {"a song gone", true, false, "GONE    .MOD", "Page 1 of 2", 2, 1, "M001    .MOD"},
        {"without --all", false, false, "M100    .MOD", "Page 2 of 2", 2, 1, "M065    .MOD"},
    };
    for (const BackCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> files;
        for (const std::string& name : numberedModules(c.below ? 107 : 108))
            files.push_back(c.below ? "Big/" + name : name);
        LaunchRun run("mods", "player", files);
        run.installRecorder();
        run.start({"ARGV_RECORDER_ANSWER=" + c.answer},
                  c.all ? std::vector<std::string>{"--all"} : std::vector<std::string>{});
        if (c.below) {
            enterAt(run, 2, 1, "\\BIG");
            highlightAt(run, right, 2, 19); // off ".."
        }
        run.launchAndWaitForRedraw(c.row, c.column);
        const VtermScreen& screen = run.session->screen;
        EXPECT_NE(rowText(screen, 25).find(c.page), std::string::npos) << dump(screen);
        EXPECT_EQ(entryAt(screen, c.row, c.column), c.highlighted);
        // The keys go on from there.
        if (c.row > 2) highlightAt(run, up, c.row - 1, c.column);
        EXPECT_EQ(run.escape(), 0);
    }
}

// Without --all, the tree's folders, archives and lists are not listed: the header names
// the current directory and the entries are the *.mod files, as they always were.
TEST(Tree, WithoutTheOptionTheListingIsThatOfModFilesAlone) {
    LaunchRun run("mods", "player", treeFiles);
    run.installRecorder();
    run.start();
    const VtermScreen& screen = run.session->screen;
    EXPECT_EQ(rowCodes(screen, 1), headerOf(run.folder.path.string())) << dump(screen);
    EXPECT_EQ(rowCodes(screen, 2), padded("ALPHA   .MOD      ")) << dump(screen);
    EXPECT_NE(rowText(screen, 3).find(" Bytes free"), std::string::npos) << dump(screen);
    run.launchAndWaitForRedraw();
    const std::vector<Call> expected{{run.playerPath + "vorn", run.modPath + "ALPHA   .MOD"}};
    EXPECT_EQ(recordedCalls(run.log), expected);
    EXPECT_EQ(run.escape(), 0);
}

} // namespace

namespace {

constexpr std::string_view cannotBeListed = "This folder cannot be listed: no DOS path names it.";

// A folder whose DOS name keeps a letter of code page 437 beyond ASCII (Müller as M\x81LLER)
// is listed, but no DOS path can hold that name, nor could the player find a file through
// it: Enter leaves the highlight where it is and row 25 says why.
TEST(Tree, AFolderWhoseDosNameNoPathHoldsIsNotEntered) {
    LaunchRun run("mods", "player", {"A.MOD", "M\u00fcller/B.MOD"});
    run.installRecorder();
    run.start({}, {"--all"});
    const VtermScreen& screen = run.session->screen;
    EXPECT_EQ(rowCodes(screen, 2), padded("A       .MOD      M\x81LLER      <DIR> "))
        << dump(screen);
    highlightAt(run, right, 2, 19);
    sendBytes(*run.session, "\r");
    ASSERT_TRUE(pumpUntil(*run.session, [](const VtermScreen& s) {
        return screenContains(s, cannotBeListed) && onlyHighlightAt(s, 2, 19);
    })) << dump(screen);
    sendBytes(*run.session, left);
    ASSERT_TRUE(pumpUntil(*run.session, [](const VtermScreen& s) {
        return !screenContains(s, cannotBeListed) && onlyHighlightAt(s, 2, 1);
    })) << "the notice stays until the next move\n"
        << dump(screen);
    EXPECT_FALSE(fs::exists(run.log));
    EXPECT_EQ(run.escape(), 0);
}

// A folder whose pattern would pass the 128 characters a DOS pattern may have is not entered
// either.
TEST(Tree, AFolderNoDosPathCanNameIsNotEntered) {
    LaunchRun run("mods", "player", {});
    std::string chain;
    for (int level = 1; level <= 11; ++level)
        chain += "DDDDDD" + std::string(level < 10 ? "0" : "") + std::to_string(level) + "/";
    makeModules(run.modPath, {chain + "A.MOD"});
    run.installRecorder();
    run.start({}, {"--all"});
    enterAt(run, 2, 1, "\\DDDDDD01");
    int entered = 1;
    for (;; ++entered) {
        highlightAt(run, right, 2, 19);
        const platform::PatternResolution next = platform::resolvePattern(
            run.modPath + chain.substr(0, 9 * static_cast<std::size_t>(entered + 1)) + "*.*");
        if (next.error != platform::DosError::none) break;
        enterAt(run, 2, 1, "DDDDDD" + std::string(entered + 1 < 10 ? "0" : "") +
                               std::to_string(entered + 1));
    }
    EXPECT_GT(entered, 5);
    const std::string header = rowText(run.session->screen, 1);
    sendBytes(*run.session, "\r");
    ASSERT_TRUE(pumpUntil(*run.session, [](const VtermScreen& s) {
        return screenContains(s, cannotBeListed);
    })) << dump(run.session->screen);
    EXPECT_TRUE(onlyHighlightAt(run.session->screen, 2, 19)) << dump(run.session->screen);
    EXPECT_EQ(rowText(run.session->screen, 1), header);
    EXPECT_FALSE(fs::exists(run.log));
    EXPECT_EQ(run.escape(), 0);
}

// The player removes the folder the loader was in: the loader lists the nearest folder above
// that is left and says that the folder changed.
TEST(Tree, AFolderThatWentIsLeftForTheNearestOneAbove) {
    LaunchRun run("mods", "player", {"A.MOD", "Sub/Deep/B.MOD"});
    fs::create_directories(run.playerPath);
    writeBytes(run.playerPath + "vorn", "#!/bin/sh\nrm -r '" + run.modPath + "Sub/Deep'\n");
    fs::permissions(run.playerPath + "vorn", fs::perms::owner_all);
    run.start({}, {"--all"});
    highlightAt(run, right, 2, 19);
    enterAt(run, 2, 1, "\\SUB");
    highlightAt(run, right, 2, 19);
    enterAt(run, 2, 1, "\\DEEP");
    highlightAt(run, right, 2, 19);
    run.launchAndWaitForRedraw();
    const VtermScreen& screen = run.session->screen;
    EXPECT_NE(rowText(screen, 1).find("\\SUB"), std::string::npos) << dump(screen);
    EXPECT_EQ(rowCodes(screen, 2), padded("..          <DIR> ")) << dump(screen);
    EXPECT_TRUE(screenContains(screen, "The folder changed: listing read again.")) << dump(screen);
    EXPECT_EQ(run.escape(), 0);
}

} // namespace
