#include "loader/player_not_started.h"

#include "console/text_console.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace loader {
namespace {

// What the shell reports when it finds no such program, and when it finds one it cannot run.
constexpr int notFoundStatus = 127;
constexpr int notRunnableStatus = 126;

bool runnable(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// As the interpreter looks for a program: a name with a "/" as it stands, any other in the
// folders of PATH, where an empty one is the current folder.
bool foundToRun(const std::string& program) {
    if (program.find('/') != std::string::npos) return runnable(program);
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    const std::string_view folders = path;
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string_view folder = folders.substr(start, end - start);
        if (runnable((folder.empty() ? std::string(".") : std::string(folder)) + "/" + program))
            return true;
        if (end == folders.size()) return false;
        start = end + 1;
    }
}

} // namespace

bool playerNotStarted(int status, const std::string& hostProgram) {
    return (status == notFoundStatus || status == notRunnableStatus) && !foundToRun(hostProgram);
}

void reportPlayerNotStarted(console::TextConsole& console, std::string_view program,
                            std::string_view playerPath) {
    // The cell buffer knows nothing of what the interpreter wrote, so the lines go to the
    // terminal past it, from where the interpreter left the cursor; the redraw after the key
    // brings the browser screen back.
    console::writeLinesPastScreen(
        console,
        {
            "vornload: the player " + std::string(program) + " could not be started.",
            "What to do: run vorncfg again. Its second answer, the path where Vornblaster is,",
            "must be the folder that holds vorn, ending with \"/\". Now it is \"" +
                std::string(playerPath) + "\".",
            "Press any key to return to the list of modules.",
        });
    console::discardKeys(console);
    console::waitForKeyPastScreen(console);
}

} // namespace loader
