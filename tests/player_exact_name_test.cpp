// The file vorn plays is the one its name says: a host name typed by hand is that file even
// where another file's DOS name reads the same, and started by the loader on an entry, it is
// the file the loader checked at Enter, however the folder changes in between. The player
// behind vorn is the stand-in that logs its arguments (VORN_PLAYER), or vorn's own WAV.

#include "platform/file_system/dos_file_system.h"
#include "tests/support/browser_session.h"
#include "tests/support/files.h"
#include "tests/support/recorded_calls.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/terminal_keys.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using namespace std::chrono_literals;

std::string moduleNumber(std::size_t tune) {
    return tools::moduleBytes(tools::demoTunes().at(tune));
}

// vorn without a terminal in folder; 0 and on is its exit status.
int runVorn(const fs::path& folder, const std::string& arguments) {
    const std::string command = "cd '" + folder.string() + "' && HOME='" + folder.string() +
                                "' VORN_PLAYER= timeout 60 setsid '" + VORN_PATH + "' " +
                                arguments + " </dev/null >/dev/null 2>>errors.txt";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ExactName, AHandTypedNameIsThatFileBeforeAnyDosName) {
    ScratchDirectory scratch;
    const fs::path folder = scratch.path;
    writeBytes(folder / "song.mod", moduleNumber(0));
    writeBytes(folder / "SONG.MOD", moduleNumber(1));
    // Each module's WAV, rendered where its name has no other reading.
    fs::create_directory(folder / "alone");
    writeBytes(folder / "alone/lower.mod", moduleNumber(0));
    writeBytes(folder / "alone/upper.mod", moduleNumber(1));
    ASSERT_EQ(runVorn(folder / "alone", "--output lower.wav lower.mod"), 0);
    ASSERT_EQ(runVorn(folder / "alone", "--output upper.wav upper.mod"), 0);
    const std::string lowerWave = fileBytes(folder / "alone/lower.wav");
    const std::string upperWave = fileBytes(folder / "alone/upper.wav");
    ASSERT_NE(lowerWave, upperWave);

    EXPECT_EQ(runVorn(folder, "--output song.mod song.mod"), 2) << "the module itself";
    EXPECT_EQ(runVorn(folder, "--output SONG.MOD SONG.MOD"), 2) << "the module itself";
    EXPECT_EQ(fileBytes(folder / "song.mod"), moduleNumber(0));
    EXPECT_EQ(fileBytes(folder / "SONG.MOD"), moduleNumber(1));

    const struct {
        std::string module;
        const std::string& wave;
    } cases[] = {
        {(folder / "song.mod").string(), lowerWave},
        {(folder / "SONG.MOD").string(), upperWave},
        {"song.mod", lowerWave},
        {"SONG.MOD", upperWave},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        ASSERT_EQ(runVorn(folder, "--output out.wav '" + c.module + "'"), 0)
            << fileBytes(folder / "errors.txt");
        EXPECT_TRUE(fileBytes(folder / "out.wav") == c.wave);
    }
}

// The loader in a folder of its own; vorn, started by it, hands the file to the stand-in.
struct LoaderWithVorn {
    ScratchDirectory folder;
    fs::path mods = folder.path / "mods";
    fs::path log = folder.path / "calls.log";
    std::unique_ptr<PtySession> session;

    explicit LoaderWithVorn(const std::vector<std::pair<std::string, std::string>>& modules) {
        fs::create_directories(mods);
        for (const auto& [name, bytes] : modules)
            writeBytes(mods / name, bytes);
        fs::create_directories(folder.path / "player");
        fs::create_symlink(VORN_PATH, folder.path / "player" / "vorn");
        writeLoaderSettings(folder.path, mods.string() + "/",
                            (folder.path / "player").string() + "/");
        PtyProgram loader =
            loaderIn(folder.path, {"HOME=" + folder.path.string(),
                                   "VORN_PLAYER=" + linkInside(folder, recorderPath),
                                   "ARGV_RECORDER_LOG=" + log.string()});
        session = std::make_unique<PtySession>(std::move(loader));
    }

    // The file the stand-in was last given, or "" for none.
    std::string lastPlayed() const {
        const std::vector<Call> calls = recordedCalls(log);
        return calls.empty() ? "" : calls.back().back();
    }

    // Enter, then the wait for the browser drawn again: after the player (the cursor report
    // request of the terminal taken back) or with the notice of a folder that changed. A file
    // gone after the loader's check is vorn's to tell, until a key.
    bool enter() {
        std::size_t since = session->output.size();
        sendBytes(*session, "\r");
        const auto redrawn = [&](const VtermScreen& s) {
            if (rowText(s, 25).starts_with("The folder changed")) return true;
            const std::size_t taken = session->output.find("\x1b[6n", since);
            return taken != std::string::npos &&
                   session->output.find("Loader.", taken) != std::string::npos &&
                   showsHelpText(s) && onlyHighlightAt(s, 2, 1);
        };
        if (!pumpUntil(*session, [&](const VtermScreen& s) {
                return redrawn(s) || screenContains(s, "Press any key to return");
            }))
            return false;
        if (!screenContains(session->screen, "Press any key to return")) return true;
        EXPECT_TRUE(screenContains(session->screen, "vorn: cannot read"));
        since = session->output.size();
        sendBytes(*session, " ");
        return pumpUntil(*session, redrawn);
    }
};

// song.mod and SONG.MOD share one DOS name, so one of them is listed by a generated name;
// Enter on either entry plays the file that entry stands for.
TEST(ExactName, TheLoadersEnterOnEitherOfTwoNamesThatFoldToOnePlaysItsOwnFile) {
    LoaderWithVorn run({{"song.mod", moduleNumber(0)}, {"SONG.MOD", moduleNumber(1)}});
    ASSERT_TRUE(reachBrowser(*run.session)) << dump(run.session->screen);
    std::set<std::string> played;
    for (const int column : {1, 19}) {
        if (column == 19) sendBytes(*run.session, right);
        ASSERT_TRUE(pumpUntil(*run.session, [column](const VtermScreen& s) {
            return onlyHighlightAt(s, 2, column);
        })) << dump(run.session->screen);
        const std::string cells = entryAt(run.session->screen, 2, column);
        const std::optional<std::string> listed = platform::hostNameIn(run.mods.string(), cells);
        ASSERT_TRUE(listed) << cells;
        ASSERT_TRUE(run.enter()) << dump(run.session->screen);
        EXPECT_EQ(run.lastPlayed(), (run.mods / *listed).string()) << cells;
        played.insert(run.lastPlayed());
    }
    EXPECT_EQ(played, (std::set<std::string>{(run.mods / "song.mod").string(),
                                             (run.mods / "SONG.MOD").string()}));
    sendBytes(*run.session, "\x1b");
    EXPECT_EQ(waitForExit(*run.session), 0);
}

// A file that comes and goes every 3 ms ahead of the others changes which file each generated
// name stands for. Enter on the first entry, 100 times: the loader either says the folder
// changed, or the file played is the one whose name row 25 showed.
TEST(ExactName, EveryPlayIsTheFileRow25NamedWhileTheFolderChurns) {
    std::vector<std::pair<std::string, std::string>> modules;
    for (int i = 1; i <= 4; ++i)
        modules.emplace_back("chiptune-0" + std::to_string(i) + ".mod", moduleNumber(0));
    LoaderWithVorn run(modules);
    writeBytes(run.folder.path / "spare.mod", moduleNumber(1));
    const fs::path churned = run.mods / "chiptune-00.mod";
    ASSERT_TRUE(reachBrowser(*run.session)) << dump(run.session->screen);

    std::atomic<bool> churning{true};
    std::thread churn([&] {
        while (churning.load()) {
            ::link((run.folder.path / "spare.mod").c_str(), churned.c_str());
            std::this_thread::sleep_for(3ms);
            ::unlink(churned.c_str());
            std::this_thread::sleep_for(3ms);
        }
    });
    struct Stop {
        std::atomic<bool>& flag;
        std::thread& thread;
        ~Stop() {
            flag.store(false);
            thread.join();
        }
    } stop{churning, churn};

    const VtermScreen& screen = run.session->screen;
    int plays = 0;
    for (int enter = 0; enter < 100; ++enter) {
        SCOPED_TRACE(enter);
        // After the notice, a move there and back shows the highlighted file's name again.
        if (rowText(screen, 25).starts_with("The folder changed")) {
            sendBytes(*run.session, right + left);
            ASSERT_TRUE(pumpUntil(*run.session, [](const VtermScreen& s) {
                return onlyHighlightAt(s, 2, 1) && rowText(s, 25).starts_with("chiptune-");
            })) << dump(screen);
        }
        std::string named = rowText(screen, 25);
        named.erase(std::min(named.find("  "), named.find_last_not_of(' ') + 1)); // before the index's title
        ASSERT_TRUE(named.starts_with("chiptune-")) << dump(screen);
        const std::size_t before = recordedCalls(run.log).size();
        ASSERT_TRUE(run.enter()) << dump(screen);
        if (recordedCalls(run.log).size() == before) continue; // the folder had changed
        ++plays;
        EXPECT_EQ(run.lastPlayed(), (run.mods / named).string());
    }
    EXPECT_GE(plays, 10) << "most Enters found the folder as listed";
    sendBytes(*run.session, "\x1b");
    EXPECT_EQ(waitForExit(*run.session), 0);
}

} // namespace
