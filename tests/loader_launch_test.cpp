// Enter in the browser: the player runs with exactly the highlighted file, nothing else runs,
// and the browser screen comes back drawn afresh. The player is a stand-in that records how
// it was called.

#include "tests/support/browser_session.h"
#include "tests/support/scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>
#include <vterm.h>

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

const std::string right = "\x1b[C";
const std::string up = "\x1b[A";
const std::string recorderPath = std::string(TEST_PROGRAMS_DIR) + "/argv_recorder";

using Call = std::vector<std::string>; // argv, argv[0] included

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// The runs the recorder logged, oldest first.
std::vector<Call> recordedCalls(const fs::path& log) {
    std::vector<Call> calls;
    const std::string text = readAll(log);
    std::size_t start = 0;
    for (std::size_t end;
         (end = text.find(std::string_view("\0\n", 2), start)) != std::string::npos;
         start = end + 2) {
        Call call;
        std::stringstream fields(text.substr(start, end - start));
        for (std::string field; std::getline(fields, field, '\0');)
            call.push_back(field);
        calls.push_back(call);
    }
    return calls;
}

// A folder with vornload.cfg, the module directory and the player directory; the player is
// the recorder unless a test puts something else there.
struct LaunchRun {
    ScratchDirectory folder;
    std::string modPath;
    std::string playerPath;
    fs::path log;
    std::unique_ptr<PtySession> session;

    LaunchRun(const std::string& modDirectory, const std::string& playerDirectory,
              const std::vector<std::string>& modules)
        : modPath((folder.path / modDirectory).string() + "/"),
          playerPath((folder.path / playerDirectory).string() + "/"),
          log(folder.path / "calls.log") {
        makeModules(modPath, modules);
        writeLoaderSettings(folder.path, modPath, playerPath);
    }

    void installRecorder() {
        fs::create_directories(playerPath);
        fs::create_symlink(recorderPath, playerPath + "vorn");
    }

    void start(std::vector<std::string> environment = {}) {
        environment.push_back("ARGV_RECORDER_LOG=" + log.string());
        session = std::make_unique<PtySession>(loaderIn(folder.path, environment));
        ASSERT_TRUE(reachBrowser(*session)) << dump(session->screen);
    }

    void moveTo(int column) {
        for (int c = 1; c < column; c += 18)
            sendBytes(*session, right);
        ASSERT_TRUE(pumpUntil(*session, [column](const VtermScreen& s) {
            return onlyHighlightAt(s, 2, column);
        })) << dump(session->screen);
    }

    // Enter, then the wait until the terminal was taken back (the cursor report request) and
    // the browser screen drawn again after it.
    void launchAndWaitForRedraw() {
        const std::size_t since = session->output.size();
        sendBytes(*session, "\r");
        ASSERT_TRUE(pumpUntil(*session, [&](const VtermScreen& s) {
            const std::size_t taken = session->output.find("\x1b[6n", since);
            return taken != std::string::npos &&
                   session->output.find("Loader.", taken) != std::string::npos &&
                   showsHelpText(s) && onlyHighlightAt(s, 2, 1);
        })) << dump(session->screen);
    }

    int escape() {
        sendBytes(*session, "\x1b");
        return waitForExit(*session);
    }
};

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
    EXPECT_TRUE(sameMode(run.session->startMode, terminalMode(*run.session)));
    writeBytes(done, "");
    ASSERT_TRUE(pumpUntil(*run.session, [](const VtermScreen& s) {
        return showsHelpText(s) && !screenContains(s, "PLAYING") && !s.cursorVisible;
    })) << dump(run.session->screen);
    EXPECT_EQ(run.escape(), 0);
}

TEST(Launch, AMissingPlayerLeavesTheLoaderRunningAndRedrawn) {
    LaunchRun run("mods", "nowhere", {"A.MOD", "B.MOD"});
    run.start();
    run.moveTo(19);
    run.launchAndWaitForRedraw(); // the interpreter reports the missing program its own way
    const VtermScreen& screen = run.session->screen;
    EXPECT_NE(run.session->output.find("not found"), std::string::npos) << "the shell's report";
    EXPECT_FALSE(screenContains(screen, "not found")) << dump(screen);
    EXPECT_TRUE(screenContains(screen, "B       .MOD"));
    EXPECT_FALSE(run.session->exited);
    EXPECT_EQ(run.escape(), 0);
    EXPECT_EQ(cursorRow(screen), 8) << "savedRow: one entry row, so the help text ends on row 7";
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
    EXPECT_EQ(readAll(run.log), run.modPath + "B       .MOD\n" + run.modPath + "A       .MOD\n");
    EXPECT_EQ(run.escape(), 0);
    EXPECT_TRUE(sameMode(run.session->startMode, terminalMode(*run.session)));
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
        writeBytes(run.playerPath + "vorn", "#!/bin/sh\nstty -echo\necho $$ > '" +
                                                pidFile.string() + ".new'\nmv '" +
                                                pidFile.string() + ".new' '" + pidFile.string() +
                                                "'\nexec sleep 30\n");
        fs::permissions(run.playerPath + "vorn", fs::perms::owner_all);
        run.start();
        sendBytes(*run.session, "\r");
        ASSERT_TRUE(pumpUntil(*run.session, [&](const VtermScreen&) { return fs::exists(pidFile); }))
            << dump(run.session->screen);
        const pid_t player = std::stoi(readAll(pidFile));
        ::kill(run.session->child, signal); // the loader alone, as `kill` from another terminal
        EXPECT_EQ(waitForExit(*run.session), 128 + signal);
        errno = 0;
        EXPECT_EQ(::kill(player, 0), -1) << "the player still runs";
        EXPECT_EQ(errno, ESRCH);
        EXPECT_TRUE(sameMode(run.session->startMode, terminalMode(*run.session)));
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
            return sentFor(screen, [which](VTerm* vt) {
                vterm_keyboard_key(vt, which, VTERM_MOD_NONE);
            });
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
        {"\\033=", key(VTERM_KEY_KP_1), "1"},        // on: ESC O q
        {"\\033[20h", key(VTERM_KEY_ENTER), "\r"},   // on: CR LF
        {"\\033[?2004h",
         [](VtermScreen& screen) { return sentFor(screen, vterm_keyboard_start_paste); },
         ""},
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
        ASSERT_EQ(run.playerPath.size() + 5 + run.modPath.size() + 12, 124u + c.extra);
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

} // namespace
