#include "loader/player_not_started.h"

#include "console/text_console.h"
#include "platform/code_page_437.h"
#include "platform/write_all.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// The terminal does not wrap the lines while the console has it, so each line is cut into
// rows of the screen's width before its code page 437 text goes out as UTF-8.
std::string terminalText(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines)
        for (std::size_t at = 0; at == 0 || at < line.size(); at += console::screenColumns) {
            for (const char c : line.substr(at, console::screenColumns))
                platform::appendUtf8(out, platform::glyphOf(static_cast<std::uint8_t>(c)));
            out += "\r\n";
        }
    return out;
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
    std::string out = "\x1b[" + std::to_string(console.row) + ";" + std::to_string(console.column) +
                      "H" + (console.column > 1 ? "\r\n" : "");
    out += terminalText({
        "vornload: the player " + std::string(program) + " could not be started.",
        "What to do: run vorncfg again. Its second answer, the path where Vornblaster is,",
        "must be the folder that holds vorn, ending with \"/\". Now it is \"" +
            std::string(playerPath) + "\".",
        "Press any key to return to the list of modules.",
    });
    if (console.terminal.fd >= 0) platform::writeAllBestEffort(console.terminal.fd, out);
    console::discardKeys(console);
    console::awaitKey(console);
}

} // namespace loader
