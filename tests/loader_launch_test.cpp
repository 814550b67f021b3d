// Enter in the browser: the player runs with exactly the highlighted file, nothing else runs,
// and the browser screen comes back drawn afresh. The player is a stand-in that records how
// it was called.

#include "tests/support/browser_session.h"
#include "tests/support/scratch_directory.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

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
    const fs::perms searchOnly = fs::perms::owner_all | fs::perms::group_exec |
                                 fs::perms::others_exec;
    fs::permissions(run.folder.path, searchOnly);
    fs::permissions(run.folder.path / "Home", searchOnly);

    PtyProgram program = loaderIn(run.folder.path, {"ARGV_RECORDER_LOG=" + run.log.string(),
                                                    "VORN_PLAYER=" + recorderPath});
    program.arguments = {"--reuid=65534", "--regid=65534", "--clear-groups", program.path};
    program.path = "/usr/bin/setpriv";
    run.session = std::make_unique<PtySession>(program);
    ASSERT_TRUE(reachBrowser(*run.session)) << dump(run.session->screen);
    EXPECT_EQ(entryAt(run.session->screen, 2, 1), "SPACET~1.MOD");
    EXPECT_EQ(entryAt(run.session->screen, 2, 19), "SONG    .MOD");
    run.launchAndWaitForRedraw();
    const std::vector<Call> expected{{recorderPath, run.modPath + "Space Trek.mod"}};
    EXPECT_EQ(recordedCalls(run.log), expected);
    EXPECT_EQ(run.escape(), 0);
}

} // namespace
