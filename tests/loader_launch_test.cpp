// Enter in the browser: the player runs with exactly the highlighted file, nothing else runs,
// and the browser screen comes back drawn afresh. The player is a stand-in that records how
// it was called.

#include "platform/file_system/dos_file_system.h"
#include "tests/support/browser_session.h"
#include "tests/support/files.h"
#include "tests/support/launch_run.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/terminal_keys.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>
#include <vterm.h>

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

TEST(Launch, SongModReachesThePlayerAsOneArgumentWithItsFourBlanks) {
    LaunchRun run("mods", "player", {"A.MOD", "SONG.MOD"});
    run.installRecorder();
    run.start();
    run.moveTo(19);
    run.launchAndWaitForRedraw();
    const std::vector<Call> expected{{run.playerPath + "vorn", run.modPath + "SONG    .MOD"}};
    EXPECT_EQ(recordedCalls(run.log), expected);
    EXPECT_FALSE(run.session->exited);
    EXPECT_EQ(run.escape(), 0);
}

// Every character a shell would act on, in the player's directory (used verbatim), in the
// module directory (which the listing must still resolve) and in the file names (those a
// DOS name can hold; the others arrive as "_").
TEST(Launch, ShellCharactersInNamesAndSettingsReachThePlayerUnchangedAndRunNothingElse) {
    LaunchRun run("$`'& (x)", R"(pl;X|X&X $(X) `X` 'X' "X" \X)",
                  {"$(X).MOD", "'&X&'.MOD", "A\"B;C|D.MOD", "`X`.MOD"});
    run.installRecorder();
    // Any command named X that a shell might be tricked into running records itself too.
    const fs::path canaries = run.folder.path / "bin";
    fs::create_directories(canaries);
    fs::create_symlink(recorderPath, canaries / "X");
    run.start({"PATH=" + canaries.string() + ":" + std::getenv("PATH")});

    std::vector<Call> expected;
    for (int i = 0; i < 4; ++i) {
        const int column = 1 + 18 * i;
        run.moveTo(column);
        const std::string shown = entryAt(run.session->screen, 2, column);
        expected.push_back({run.playerPath + "vorn", run.modPath + shown});
        run.launchAndWaitForRedraw();
    }
    EXPECT_EQ(expected[0].back(), run.modPath + "$(X)    .MOD");
    EXPECT_EQ(expected[1].back(), run.modPath + "'&X&'   .MOD");
    EXPECT_EQ(expected[3].back(), run.modPath + "`X`     .MOD");
    EXPECT_EQ(recordedCalls(run.log), expected);
    EXPECT_EQ(run.escape(), 0);
}

// The player's directory as vorncfg's hint has it (a DOS path ending in a backslash), and a
// relative one that begins with "-", which the interpreter must not take for an option.
TEST(Launch, PlayerDirectoriesInDosFormOrBeginningWithADashFindThePlayer) {
    LaunchRun run("mods", "player", {"A.MOD"});
    run.installRecorder();
    fs::create_directories(run.folder.path / "-p");
    fs::create_symlink(recorderPath, run.folder.path / "-p" / "vorn");
    std::string dosFolder = "C:" + run.folder.path.string();
    std::replace(dosFolder.begin(), dosFolder.end(), '/', '\\');
    for (const std::string& playerPath : {dosFolder + "\\PLAYER\\", std::string("-p/")}) {
        writeLoaderSettings(run.folder.path, run.modPath, playerPath);
        run.start();
        run.launchAndWaitForRedraw();
        EXPECT_EQ(run.escape(), 0);
    }
    const std::vector<Call> expected{{run.playerPath + "vorn", run.modPath + "A       .MOD"},
                                     {"./-p/vorn", run.modPath + "A       .MOD"}};
    EXPECT_EQ(recordedCalls(run.log), expected);
}

TEST(Launch, ThePlayerGetsTheTerminalAsItWasFoundWithTheCursorShown) {
    LaunchRun run("mods", "player", {"A.MOD"});
    fs::create_directories(run.playerPath);
    const fs::path done = run.folder.path / "done";
    writeBytes(run.playerPath + "vorn", "#!/bin/sh\necho PLAYING\nwhile [ ! -e '" + done.string() +
                                            "' ]; do sleep 0.05; done\n");
    fs::permissions(run.playerPath + "vorn", fs::perms::owner_all);
    run.start();
    sendBytes(*run.session, "\r");
    ASSERT_TRUE(pumpUntil(*run.session, [](const VtermScreen& s) {
        return screenContains(s, "PLAYING");
    })) << dump(run.session->screen);
    EXPECT_TRUE(run.session->screen.cursorVisible);
    EXPECT_TRUE(modeAsFound(*run.session));
    writeBytes(done, "");
    ASSERT_TRUE(pumpUntil(*run.session, [](const VtermScreen& s) {
        return showsHelpText(s) && !screenContains(s, "PLAYING") && !s.cursorVisible;
    })) << dump(run.session->screen);
    EXPECT_EQ(run.escape(), 0);
}

// Rows 1-25 as one text: lines the loader writes past the console are cut at the width of
// the screen, so a line longer than a row reads on across the rows.
std::string allRows(const VtermScreen& screen) {
    std::string text;
    for (int row = 1; row <= 25; ++row)
        text += rowText(screen, row);
    return text;
}

const std::string reportEnd = "Press any key to return to the list of modules.";

// The interpreter cannot start the player: no vorn in the player folder, one that may not be
// run, a folder of that name, no vorn on PATH for an empty player folder. What it printed
// stays, the loader's lines below it name the program and the setting to change, and only a
// key brings the browser screen back.
TEST(Launch, APlayerTheInterpreterCannotStartIsReportedUntilAKey) {
    enum class Player { missing, notExecutable, folder, missingOnPath };
    for (const Player player :
         {Player::missing, Player::notExecutable, Player::folder, Player::missingOnPath}) {
        SCOPED_TRACE(static_cast<int>(player));
        LaunchRun run("mods", "player", {"A.MOD", "B.MOD"});
        fs::create_directories(run.playerPath);
        std::vector<std::string> environment;
        if (player == Player::notExecutable) writeBytes(run.playerPath + "vorn", "#!/bin/sh\n");
        if (player == Player::folder) fs::create_directories(run.playerPath + "vorn");
        if (player == Player::missingOnPath) {
            // Only an empty folder on PATH: a vorn installed on the machine is not found.
            run.playerPath = "";
            writeLoaderSettings(run.folder.path, run.modPath, run.playerPath);
            fs::create_directories(run.folder.path / "bin");
            environment.push_back("PATH=" + (run.folder.path / "bin").string());
        }
        run.start(environment);
        run.moveTo(19);
        const std::size_t since = run.session->output.size();
        sendBytes(*run.session, "\r");
        ASSERT_TRUE(pumpUntil(*run.session, [](const VtermScreen& s) {
            return screenContains(s, reportEnd);
        })) << dump(run.session->screen);
        const VtermScreen& screen = run.session->screen;
        const std::string shown = allRows(screen);
        const bool notFound = player == Player::missing || player == Player::missingOnPath;
        EXPECT_NE(shown.find(notFound ? "not found" : "Permission denied"), std::string::npos)
            << "the interpreter's own message\n"
            << dump(screen);
        EXPECT_NE(
            shown.find("vornload: the player " + run.playerPath + "vorn could not be started."),
            std::string::npos)
            << dump(screen);
        EXPECT_NE(shown.find("Its second answer, the path where Vornblaster is,"),
                  std::string::npos);
        EXPECT_NE(
            shown.find("holds vorn, ending with \"/\". Now it is \"" + run.playerPath + "\"."),
            std::string::npos)
            << dump(screen);

        pumpFor(*run.session, std::chrono::milliseconds(200));
        EXPECT_EQ(run.session->output.find("\x1b[2J", since), std::string::npos)
            << "no redraw before the key";
        sendBytes(*run.session, "x");
        ASSERT_TRUE(pumpUntil(*run.session, [](const VtermScreen& s) {
            return showsHelpText(s) && !screenContains(s, "could not be started") &&
                   onlyHighlightAt(s, 2, 1);
        })) << dump(screen);
        EXPECT_TRUE(screenContains(screen, "B       .MOD"));
        EXPECT_FALSE(run.session->exited);
        EXPECT_EQ(run.escape(), 0);
        EXPECT_EQ(cursorRow(screen), 8)
            << "savedRow: one entry row, so the help text ends on row 7";
    }
}

// A player that ran reports its own failures: whatever status it ends with, the two that an
// interpreter gives a program it could not start included, the browser comes back at once.
TEST(Launch, AnyStatusOfAPlayerThatRanRedrawsAtOnce) {
    for (const int status : {0, 3, 126, 127, -127}) { // -127: 127 from a vorn found on PATH
        SCOPED_TRACE(status);
        LaunchRun run("mods", "player", {"A.MOD", "B.MOD"});
        const fs::path bin = run.folder.path / "bin";
        std::vector<std::string> environment;
        if (status < 0) {
            run.playerPath = "";
            writeLoaderSettings(run.folder.path, run.modPath, run.playerPath);
            environment.push_back("PATH=" + bin.string() + ":/usr/bin:/bin");
        }
        const fs::path vorn = status < 0 ? bin / "vorn" : fs::path(run.playerPath + "vorn");
        fs::create_directories(vorn.parent_path());
        writeBytes(vorn, "#!/bin/sh\necho PLAYED\nexit " + std::to_string(std::abs(status)) + "\n");
        fs::permissions(vorn, fs::perms::owner_all);
        run.start(environment);
        run.launchAndWaitForRedraw();
        EXPECT_NE(run.session->output.find("PLAYED"), std::string::npos);
        EXPECT_EQ(run.session->output.find("could not be started"), std::string::npos);
        EXPECT_FALSE(screenContains(run.session->screen, "PLAYED"));
        EXPECT_EQ(run.escape(), 0);
    }
}

// A player that writes over the screen, leaves the terminal raw without echo, ends with an
// error status, adds a module file and rewrites the settings while it runs.
TEST(Launch, AfterThePlayerTheListingIsReadAgainButTheSettingsAreNot) {
    LaunchRun run("mods", "player", {"A.MOD", "B.MOD"});
    makeModules(run.folder.path / "other", {"OTHER.MOD"});
    fs::create_directories(run.playerPath);
    const fs::path running = run.folder.path / "running";
    writeBytes(run.playerPath + "vorn",
               "#!/bin/sh\n"
               "printf '%s\\n' \"$1\" >> '" +
                   run.log.string() +
                   "'\n"
                   ": > '" +
                   run.modPath +
                   "NEW.MOD'\n"
                   "printf '" +
                   (run.folder.path / "other").string() +
                   "/\\r\\nnowhere/\\r\\n' > vornload.cfg\n"
                   "stty raw -echo\n"
                   "i=0; while [ $i -lt 30 ]; do echo \"PLAYER WAS HERE $i\"; i=$((i+1)); done\n"
                   ": > '" +
                   running.string() +
                   "'\n"
                   "sleep 0.3\n"
                   "exit 3\n");
    fs::permissions(run.playerPath + "vorn", fs::perms::owner_all);
    run.start();
    run.moveTo(19);

    const std::size_t since = run.session->output.size();
    sendBytes(*run.session, "\r");
    // Keys typed while the player runs are the player's, not the loader's.
    ASSERT_TRUE(pumpUntil(*run.session, [&](const VtermScreen&) { return fs::exists(running); }));
    sendBytes(*run.session, right + right);
    ASSERT_TRUE(pumpUntil(*run.session, [&](const VtermScreen& s) {
        const std::size_t taken = run.session->output.find("\x1b[6n", since);
        return taken != std::string::npos &&
               run.session->output.find("Loader.", taken) != std::string::npos && showsHelpText(s);
    })) << dump(run.session->screen);
    sendBytes(*run.session, up); // refused: one bell, and the highlight still on the first entry
    ASSERT_TRUE(pumpUntil(*run.session, [](const VtermScreen& s) { return s.bells == 1; }));
    const VtermScreen& screen = run.session->screen;
    EXPECT_TRUE(onlyHighlightAt(screen, 2, 1)) << dump(screen);
    EXPECT_EQ(entryAt(screen, 2, 37), "NEW     .MOD") << dump(screen);
    EXPECT_FALSE(screenContains(screen, "PLAYER WAS HERE")) << dump(screen);
    EXPECT_FALSE(screenContains(screen, "OTHER"));

    fs::remove(running);
    run.launchAndWaitForRedraw();
    EXPECT_EQ(fileBytes(run.log), run.modPath + "B       .MOD\n" + run.modPath + "A       .MOD\n");
    EXPECT_EQ(run.escape(), 0);
    EXPECT_TRUE(modeAsFound(*run.session));
}

TEST(Launch, APlayerThatCrashesOrIsInterruptedLeavesTheLoaderRunning) {
    // The last one sends Ctrl+C's and Ctrl+\'s signals to the whole foreground group, as the
    // terminal does, the loader included.
    for (const char* end :
         {"kill -SEGV $$", "kill -KILL $$", "exit 255", "kill -INT 0; kill -QUIT 0"}) {
        LaunchRun run("mods", "player", {"A.MOD", "B.MOD"});
        fs::create_directories(run.playerPath);
        writeBytes(run.playerPath + "vorn", std::string("#!/bin/sh\necho PLAYING\n") + end + "\n");
        fs::permissions(run.playerPath + "vorn", fs::perms::owner_all);
        run.start();
        run.moveTo(19);
        run.launchAndWaitForRedraw();
        EXPECT_FALSE(run.session->exited) << end;
        EXPECT_FALSE(screenContains(run.session->screen, "PLAYING")) << end;
        EXPECT_EQ(run.escape(), 0) << end;
    }
}

// Ended by a signal while the player runs, the loader hands the signal on and waits for the
// player, so that nothing is left running with the terminal; then it gives the terminal back
// as it was found, although the player had switched echo off.
TEST(Launch, ASignalThatEndsTheLoaderEndsThePlayerFirst) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        LaunchRun run("mods", "player", {"A.MOD"});
        const fs::path pidFile = run.folder.path / "player.pid";
        fs::create_directories(run.playerPath);
        writeBytes(run.playerPath + "vorn",
                   "#!/bin/sh\nstty -echo\necho $$ > '" + pidFile.string() + ".new'\nmv '" +
                       pidFile.string() + ".new' '" + pidFile.string() + "'\nexec sleep 30\n");
        fs::permissions(run.playerPath + "vorn", fs::perms::owner_all);
        run.start();
        sendBytes(*run.session, "\r");
        ASSERT_TRUE(pumpUntil(*run.session, [&](const VtermScreen&) {
            return fs::exists(pidFile);
        })) << dump(run.session->screen);
        const pid_t player = std::stoi(fileBytes(pidFile));
        ::kill(run.session->child, signal); // the loader alone, as `kill` from another terminal
        EXPECT_EQ(waitForExit(*run.session), 128 + signal);
        errno = 0;
        EXPECT_EQ(::kill(player, 0), -1) << "the player still runs";
        EXPECT_EQ(errno, ESRCH);
        EXPECT_TRUE(modeAsFound(*run.session));
        EXPECT_TRUE(run.session->screen.cursorVisible);
    }
}

// A player that switches to the alternate screen, line-drawing characters, origin mode in a
// scroll region, insert mode and mouse reports, and leaves them all on.
TEST(Launch, ThePlayersTerminalModesDoNotReachTheRedrawnScreen) {
    LaunchRun run("mods", "player", {"A.MOD", "B.MOD"});
    fs::create_directories(run.playerPath);
    writeBytes(run.playerPath + "vorn",
               "#!/bin/sh\nprintf '\\033[?1047h\\033(0\\033[5;10r\\033[?6h\\033[4h\\033[?1000h'\n");
    fs::permissions(run.playerPath + "vorn", fs::perms::owner_all);
    run.start();
    run.launchAndWaitForRedraw(); // the help text, lower case included, where it belongs
    const VtermScreen& screen = run.session->screen;
    EXPECT_TRUE(rowCodes(screen, 1).starts_with("C:\\")) << dump(screen);
    run.moveTo(19);
    EXPECT_EQ(entryAt(screen, 2, 1), "A       .MOD") << "written over, not pushed aside";
    EXPECT_EQ(entryAt(screen, 2, 19), "B       .MOD") << dump(screen);
    EXPECT_FALSE(screen.altScreen) << "the loader's screen is the one that stays";
    EXPECT_EQ(screen.mouseReports, 0) << "a click would arrive as key bytes";
    EXPECT_EQ(run.escape(), 0);
}

// What the terminal sends for one key or event now, as the shell after the loader gets it.
std::string sentFor(VtermScreen& screen, const std::function<void(VTerm*)>& event) {
    takeAnswers(screen);
    event(screen.vterm);
    return takeAnswers(screen);
}

// Modes of keys, reports and the screen that a player leaves on are off once the loader has
// ended, so that the shell after it gets the keys it expects.
TEST(Launch, ModesThePlayerLeftOnAreOffAfterTheLoader) {
    const auto key = [](VTermKey which) {
        return [which](VtermScreen& screen) {
            return sentFor(screen,
                           [which](VTerm* vt) { vterm_keyboard_key(vt, which, VTERM_MOD_NONE); });
        };
    };
    // The report of a click once a program asks for clicks again: in the encoding of the
    // terminal's own default, not the one the player chose.
    const auto click = [](VtermScreen& screen) {
        feed(screen, "\x1b[?1000h");
        return sentFor(screen, [](VTerm* vt) {
            vterm_mouse_move(vt, 0, 0, VTERM_MOD_NONE);
            vterm_mouse_button(vt, 1, true, VTERM_MOD_NONE);
        });
    };
    const auto mouseReports = [](VtermScreen& screen) {
        return std::to_string(screen.mouseReports);
    };
    const struct {
        const char* modes; // printf's format in the player's script
        std::function<std::string(VtermScreen&)> observe;
        std::string modeOff; // what observe gives with the mode off
    } cases[] = {
        {"\\033[?1h", key(VTERM_KEY_UP), "\x1b[A"}, // on: ESC O A
        {"\\033=", key(VTERM_KEY_KP_1), "1"},       // on: ESC O q
        {"\\033[20h", key(VTERM_KEY_ENTER), "\r"},  // on: CR LF
        {"\\033[?2004h",
         [](VtermScreen& screen) { return sentFor(screen, vterm_keyboard_start_paste); }, ""},
        {"\\033[?1004h",
         [](VtermScreen& screen) {
             return sentFor(screen,
                            [](VTerm* vt) { vterm_state_focus_in(vterm_obtain_state(vt)); });
         },
         ""},
        {"\\033[?1000h\\033[?1006h", click, "\x1b[M !!"}, // on: ESC [ < 0 ; 1 ; 1 M
        {"\\033[?1000h\\033[?1015h", click, "\x1b[M !!"}, // on: ESC [ 0 ; 1 ; 1 M
        {"\\033[?1002h", mouseReports, "0"},
        {"\\033[?1003h", mouseReports, "0"},
        {"\\033[?5h",
         [](VtermScreen& screen) {
             VTermScreenCell shown{};
             vterm_screen_get_cell(screen.screen, VTermPos{0, 0}, &shown);
             return std::to_string(shown.attrs.reverse);
         },
         "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modes);
        LaunchRun run("mods", "player", {"A.MOD"});
        fs::create_directories(run.playerPath);
        writeBytes(run.playerPath + "vorn", std::string("#!/bin/sh\nprintf '") + c.modes + "'\n");
        fs::permissions(run.playerPath + "vorn", fs::perms::owner_all);
        run.start();
        run.launchAndWaitForRedraw();
        EXPECT_EQ(run.escape(), 0);
        EXPECT_EQ(c.observe(run.session->screen), c.modeOff);
    }
}

bool showsPage(const VtermScreen& screen, const std::string& page) {
    return rowText(screen, 25).find(page) != std::string::npos;
}

// Long names get short names numbered over the whole folder, so an entry of page 3 names the
// right file only when the page lists the folder's entries from the 129th on.
TEST(Launch, AnEntryOfALaterPageReachesThePlayerAndTheBrowserComesBackOnItsPage) {
    std::vector<std::string> modules;
    for (int i = 1; i <= 129; ++i) {
        const std::string number = std::to_string(i);
        modules.push_back("Track " + std::string(3 - number.size(), '0') + number +
                          " of the album.mod");
    }
    LaunchRun run("mods", "player", modules);
    run.installRecorder();
    run.start();
    struct Pick {
        std::string keys;
        std::string page;
        int row;
        int column;
        int track;
    };
    std::vector<Call> expected;
    for (const Pick& pick :
         {Pick{pageDown + pageDown, "Page 3 of 3", 2, 1, 129},
          Pick{pageUp + down + down + down + right + right, "Page 2 of 3", 5, 37, 79}}) {
        SCOPED_TRACE(pick.page);
        const VtermScreen& screen = run.session->screen;
        sendBytes(*run.session, pick.keys);
        ASSERT_TRUE(pumpUntil(*run.session, [&](const VtermScreen& s) {
            return showsPage(s, pick.page) && onlyHighlightAt(s, pick.row, pick.column);
        })) << dump(screen);
        const std::string shown = entryAt(screen, pick.row, pick.column);
        expected.push_back({run.playerPath + "vorn", run.modPath + shown});
        EXPECT_EQ(platform::hostPathOf(run.modPath + shown),
                  run.modPath + modules[static_cast<std::size_t>(pick.track - 1)]);

        run.launchAndWaitForRedraw();
        EXPECT_TRUE(showsPage(screen, pick.page)) << dump(screen);
        EXPECT_TRUE(onlyHighlightAt(screen, 2, 1)) << dump(screen);
    }
    EXPECT_EQ(recordedCalls(run.log), expected);
    EXPECT_EQ(run.escape(), 0);
}

// A player that removes module files: the page the browser was on may be gone when it comes
// back, and the listing may fit one screen again.
TEST(Launch, APageThatThePlayerEmptiedGivesWayToTheLastPageLeft) {
    for (const int kept : {128, 70, 10}) {
        SCOPED_TRACE(kept);
        LaunchRun run("mods", "player", numberedModules(129));
        fs::create_directories(run.playerPath);
        std::string script = "#!/bin/sh\ncd '" + run.modPath + "'\n";
        for (int i = kept + 1; i <= 129; ++i)
            script += "rm M" +
                      std::string(i < 10    ? "00"
                                  : i < 100 ? "0"
                                            : "") +
                      std::to_string(i) + ".MOD\n";
        writeBytes(run.playerPath + "vorn", script);
        fs::permissions(run.playerPath + "vorn", fs::perms::owner_all);
        run.start();
        sendBytes(*run.session, pageDown + pageDown);
        ASSERT_TRUE(pumpUntil(*run.session, [](const VtermScreen& s) {
            return showsPage(s, "Page 3 of 3");
        })) << dump(run.session->screen);
        run.launchAndWaitForRedraw();
        const VtermScreen& screen = run.session->screen;
        if (kept > 67) {
            EXPECT_TRUE(showsPage(screen, "Page 2 of 2")) << dump(screen);
            EXPECT_EQ(entryAt(screen, 2, 1), "M065    .MOD");
        } else {
            EXPECT_EQ(rowText(screen, 25).find_first_not_of(' '), std::string::npos)
                << dump(screen);
            EXPECT_EQ(entryAt(screen, 2, 1), "M001    .MOD");
        }
        EXPECT_EQ(run.escape(), 0);
    }
}

// playerPath and modPath 107 characters long together make a command line of 124 bytes.
struct LimitCase {
    int extra;           // characters beyond 124
    const char* comspec; // nullptr: unset; "missing": a file that does not exist
    bool runs;
};

TEST(Launch, CommandLineLimitAndTheInterpreter) {
    for (const LimitCase c : {LimitCase{0, nullptr, true}, LimitCase{1, nullptr, false},
                              LimitCase{0, "/bin/sh", true}, LimitCase{-20, "missing", false}}) {
        ScratchDirectory probe;
        const int folderLength = static_cast<int>(probe.path.string().size());
        const int playerNameLength = 124 + c.extra - 17 - (folderLength + 3) - (folderLength + 2);
        if (playerNameLength < 1) GTEST_SKIP() << "the temporary directory's name is too long";
        LaunchRun run("m", std::string(static_cast<std::size_t>(playerNameLength), 'p'), {"A.MOD"});
        ASSERT_EQ(run.playerPath.size() + 5 + run.modPath.size() + 12,
                  static_cast<std::size_t>(124 + c.extra));
        run.installRecorder();
        std::vector<std::string> environment;
        if (c.comspec != nullptr)
            environment.push_back(std::string("COMSPEC=") +
                                  (c.comspec == std::string("missing")
                                       ? (run.folder.path / "COMMAND.COM").string()
                                       : c.comspec));
        run.start(environment);
        if (c.runs) {
            run.launchAndWaitForRedraw();
            EXPECT_EQ(recordedCalls(run.log).size(), 1u) << c.extra;
            EXPECT_EQ(run.escape(), 0);
            continue;
        }
        sendBytes(*run.session, "\r");
        ASSERT_TRUE(pumpUntil(*run.session, [](const VtermScreen& s) {
            return screenContains(s, "Hit any key to return to system");
        })) << dump(run.session->screen);
        EXPECT_TRUE(screenContains(run.session->screen,
                                   "Illegal function call in module VORNLOAD at address "))
            << dump(run.session->screen);
        EXPECT_FALSE(fs::exists(run.log)) << "nothing was started";
        pumpFor(*run.session, std::chrono::milliseconds(600)); // past the typed-ahead pause
        sendBytes(*run.session, "x");
        EXPECT_EQ(waitForExit(*run.session), 0);
    }
}

// Home folders on shared machines are often search-only (mode 0711): others may pass through
// them to a folder they know the name of, but not list them. Run as nobody, the loader lists
// a module folder below two such folders, and the player finds the file picked there.
TEST(Launch, AModuleFolderBelowSearchOnlyFoldersIsListedAndPlayedByAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the loader as another user";
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv to drop root";
    LaunchRun run("Home/My Mods", "player", {});
    const std::string module = tools::moduleBytes(tools::demoTunes().front());
    writeBytes(run.modPath + "Space Trek.mod", module);
    writeBytes(run.modPath + "song.mod", module);
    fs::create_directories(run.playerPath);
    fs::create_symlink(VORN_PATH, run.playerPath + "vorn");
    writeBytes(run.log, "");
    fs::permissions(run.log, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                 ~fs::perms::others_exec);
    const fs::perms searchOnly =
        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec;
    fs::permissions(run.folder.path, searchOnly);
    fs::permissions(run.folder.path / "Home", searchOnly);

    const std::string player = linkInside(run.folder, recorderPath);
    PtyProgram program = loaderIn(
        run.folder.path, {"ARGV_RECORDER_LOG=" + run.log.string(), "VORN_PLAYER=" + player});
    program.arguments = {"--reuid=65534", "--regid=65534", "--clear-groups", program.path};
    program.path = "/usr/bin/setpriv";
    run.session = std::make_unique<PtySession>(program);
    ASSERT_TRUE(reachBrowser(*run.session)) << dump(run.session->screen);
    EXPECT_EQ(entryAt(run.session->screen, 2, 1), "SPACET~1.MOD");
    EXPECT_EQ(entryAt(run.session->screen, 2, 19), "SONG    .MOD");
    run.launchAndWaitForRedraw();
    const std::vector<Call> expected{{player, run.modPath + "Space Trek.mod"}};
    EXPECT_EQ(recordedCalls(run.log), expected);
    EXPECT_EQ(run.escape(), 0);
}

// With --all (or -a) every file the player plays is listed in host order under its DOS name,
// and vorn hears of the choice; without it only the *.mod files.
TEST(Launch, EveryModuleKindIsListedOnRequestAndPlayed) {
    const std::vector<std::string> files{"battle.s3m", "intro.mod", "readme.txt",
                                         "sorcerers apprentice.it", "tune.xm"};
    struct KindCase {
        std::vector<std::string> arguments;
        std::string row2;
        int xmColumn; // 0: not listed
    };
    for (const KindCase& c : {
             KindCase{{"--all"},
                      "BATTLE  .S3M      INTRO   .MOD      SORCER~1.IT       TUNE    .XM       ",
                      55},
             KindCase{{"-a"},
                      "BATTLE  .S3M      INTRO   .MOD      SORCER~1.IT       TUNE    .XM       ",
                      55},
             KindCase{{}, "INTRO   .MOD      ", 0},
         }) {
        SCOPED_TRACE(c.arguments.empty() ? "without the option" : c.arguments.front());
        LaunchRun run("mods", "player", files);
        run.installRecorder();
        run.start({}, c.arguments);
        const VtermScreen& screen = run.session->screen;
        std::string row2 = c.row2;
        row2.resize(80, ' ');
        EXPECT_EQ(rowCodes(screen, 2), row2) << dump(screen);
        if (c.xmColumn == 0) {
            EXPECT_NE(rowCodes(screen, 3).find(" Bytes free"), std::string::npos) << dump(screen);
            continue;
        }
        run.moveTo(c.xmColumn);
        run.launchAndWaitForRedraw();
        const std::vector<Call> expected{
            {run.playerPath + "vorn", "--all", run.modPath + "TUNE    .XM "}};
        EXPECT_EQ(recordedCalls(run.log), expected);
        EXPECT_EQ(run.escape(), 0);
    }
}

// Between the drawing of a page and Enter, files come, go or change their names. Generated
// names can then lead to another file: Enter plays nothing, draws the page afresh and says
// why; the next Enter plays what the new listing shows. Cells that still lead to the file
// listed play it.
TEST(Launch, AFolderChangedBeforeEnterNeverPlaysAnotherFile) {
    const std::vector<std::string> chiptunes{"chiptune-01.mod", "chiptune-02.mod",
                                             "chiptune-03.mod", "chiptune-04.mod"};
    const std::vector<std::string> plain{"A.MOD", "B.MOD", "C.MOD"};
    struct ChangeCase {
        std::string label;
        std::vector<std::string> files;
        int column;                   // of the entry on row 2 that is to play
        std::vector<std::string> add; // then these appear
        std::string remove;           // and this goes
        std::string renameTo;         // or the highlighted file is renamed so
        bool plays;
    };
    const std::vector<ChangeCase> cases{
        {"a generated name: a file added ahead", chiptunes, 37, {"chiptune-00.mod"}, "", "", false},
        {"a generated name: a file removed ahead", chiptunes, 37, {}, "chiptune-01.mod", "", false},
        {"a generated name: its file renamed", chiptunes, 37, {}, "", "chiptune-99.mod", false},
        {"a generated name: a file added after it", chiptunes, 37, {"chiptune-05.mod"}, "", "",
         true},
        {"a plain name: a file added ahead", plain, 19, {"AA.MOD"}, "", "", true},
        {"a plain name: its file removed", plain, 19, {}, "B.MOD", "", false},
        {"a plain name: its file renamed", plain, 19, {}, "", "B2.MOD", false},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.label);
        LaunchRun run("mods", "player", c.files);
        run.installRecorder();
        run.start();
        run.moveTo(c.column);
        const std::string listed = c.files[static_cast<std::size_t>(c.column / 18)];
        for (const std::string& name : c.add)
            writeBytes(run.modPath + name, "");
        if (!c.remove.empty()) fs::remove(run.modPath + c.remove);
        if (!c.renameTo.empty()) fs::rename(run.modPath + listed, run.modPath + c.renameTo);

        const VtermScreen& screen = run.session->screen;
        if (c.plays) {
            const std::string shown = entryAt(screen, 2, c.column);
            run.launchAndWaitForRedraw();
            const std::vector<Call> expected{{run.playerPath + "vorn", run.modPath + shown}};
            EXPECT_EQ(recordedCalls(run.log), expected);
            EXPECT_EQ(platform::hostPathOf(run.modPath + shown), run.modPath + listed);
            EXPECT_EQ(run.escape(), 0);
            continue;
        }
        sendBytes(*run.session, "\r");
        ASSERT_TRUE(pumpUntil(*run.session, [](const VtermScreen& s) {
            return rowText(s, 25).starts_with("The folder changed: listing read again.") &&
                   onlyHighlightAt(s, 2, 1);
        })) << dump(screen);
        pumpFor(*run.session, std::chrono::milliseconds(100));
        EXPECT_TRUE(recordedCalls(run.log).empty()) << "nothing played";
        // The listing shown is the folder's now, and Enter plays its first entry.
        const std::string first = entryAt(screen, 2, 1);
        run.launchAndWaitForRedraw();
        ASSERT_EQ(recordedCalls(run.log).size(), 1u);
        EXPECT_EQ(recordedCalls(run.log)[0][1], run.modPath + first);
        EXPECT_TRUE(platform::hostPathOf(run.modPath + first).has_value());
        EXPECT_EQ(run.escape(), 0);
    }
}

// A host name that begins with the byte 0xFF or with U+00A0 would put code 255, which reads
// as an empty field, in the first cell of its entry: it gets a generated name instead, and
// the highlight can rest on it and play it.
TEST(Launch, ANameBeginningWithCode255IsReachableAndPlays) {
    const std::vector<std::string> files{"A.MOD", "\xc2\xa0tune.mod", "\xff.mod"};
    LaunchRun run("mods", "player", files);
    run.installRecorder();
    run.start();
    const VtermScreen& screen = run.session->screen;
    for (const int column : {19, 37}) {
        SCOPED_TRACE(column);
        run.moveTo(column);
        const std::string shown = entryAt(screen, 2, column);
        EXPECT_EQ(shown.front(), '_') << dump(screen);
        run.launchAndWaitForRedraw();
        EXPECT_EQ(recordedCalls(run.log).back(),
                  (Call{run.playerPath + "vorn", run.modPath + shown}));
        EXPECT_EQ(platform::hostPathOf(run.modPath + shown),
                  run.modPath + files[static_cast<std::size_t>(column / 18)]);
    }
    EXPECT_EQ(run.escape(), 0);
}

} // namespace
