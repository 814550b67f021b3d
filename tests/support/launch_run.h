#pragma once
// The loader started in a scratch folder of its own to play what Enter picks: its settings,
// the module folder, and the player folder with the stand-in player that records how it was
// called (tests/support/recorded_calls.h).

#include "tests/support/browser_session.h"
#include "tests/support/files.h"
#include "tests/support/recorded_calls.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/terminal_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// A folder with vornload.cfg, the module directory and the player directory; the player is
// the recorder unless a test puts something else there.
struct LaunchRun {
    ScratchDirectory folder;
    std::string modPath;
    std::string playerPath;
    std::filesystem::path log;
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
        std::filesystem::create_directories(playerPath);
        std::filesystem::create_symlink(recorderPath, playerPath + "vorn");
    }

    void start(std::vector<std::string> environment = {}, std::vector<std::string> arguments = {}) {
        environment.push_back("ARGV_RECORDER_LOG=" + log.string());
        PtyProgram loader = loaderIn(folder.path, environment);
        loader.arguments = std::move(arguments);
        session = std::make_unique<PtySession>(std::move(loader));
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
    // the browser screen drawn again after it, with the highlight at (row, column).
    void launchAndWaitForRedraw(int row = 2, int column = 1) {
        const std::size_t since = session->output.size();
        sendBytes(*session, "\r");
        ASSERT_TRUE(pumpUntil(*session, [&](const VtermScreen& s) {
            const std::size_t taken = session->output.find("\x1b[6n", since);
            return taken != std::string::npos &&
                   session->output.find("Loader.", taken) != std::string::npos &&
                   showsHelpText(s) && onlyHighlightAt(s, row, column);
        })) << dump(session->screen);
    }

    int escape() {
        sendBytes(*session, "\x1b");
        return waitForExit(*session);
    }
};

} // namespace testing_support
