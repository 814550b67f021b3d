#include "player/vorn_main.h"

#include "player/host_file.h"
#include "player/module_file.h"
#include "player/external_player.h"
#include "platform/child_process.h"
#include "platform/code_page_437.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace player {

namespace {

// More than any module needs: the header, 128 patterns of 32 channels and 31 full samples.
constexpr std::size_t readLimit = 64 * 1024 * 1024;

const char* usageAdvice =
    "What to do: name one module file, for example:  vorn /home/me/mods/SONG.MOD\n";

struct FileRead {
    int error = 0; // errno of a failed stat, open or read
    bool directory = false;
    bool regular = true;
    std::string bytes;
};

FileRead readHostFile(const std::string& path) {
    FileRead file;
    // Looked at before it is opened: opening a socket fails (ENXIO) and a device could do
    // anything, while the user only needs to hear that it is not a file.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        file.error = errno;
        return file;
    }
    file.directory = S_ISDIR(info.st_mode);
    file.regular = S_ISREG(info.st_mode);
    if (!file.regular) return file;
    // Non-blocking, so that a pipe put in the file's place since cannot hold vorn.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        file.error = errno;
        return file;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        file.regular = false;
    } else {
        char buffer[65536];
        while (file.bytes.size() < readLimit) {
            ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) file.error = errno;
            if (count <= 0) break;
            file.bytes.append(buffer, static_cast<std::size_t>(count));
        }
    }
    ::close(fd);
    return file;
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// A title as every message shows it: "" would look as if vorn had failed to read it.
std::string shownTitle(const ModuleFile& module) {
    return module.title.empty() ? "(untitled)" : quoted(module.title);
}

// What vorn could read of the module, for the messages that are not about the file's
// name: its title and the names of its samples, wrapped to fit the screen.
std::string moduleLines(const ModuleFile& module) {
    std::string lines = "Title: " + shownTitle(module) + "\n";
    if (module.sampleNames.empty()) return lines;
    std::string line = "Samples:";
    for (std::size_t i = 0; i < module.sampleNames.size(); ++i) {
        std::string item =
            " " + module.sampleNames[i] + (i + 1 < module.sampleNames.size() ? "," : "");
        if (line.size() + item.size() > 78) {
            lines += line + "\n";
            line = "        ";
        }
        line += item;
    }
    return lines + line + "\n";
}

std::string playTime(double seconds) {
    long tenths = std::lround(seconds * 10);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld.%ld", tenths / 600, tenths / 10 % 60, tenths % 10);
    return text;
}

// The player as the messages name it: its program's file name.
std::string playerName(const PlayerChoice& player) {
    const std::string& program = player.words.front();
    return displayHostText(program.substr(program.find_last_of('/') + 1));
}

int fail(const PlayerTerminal& terminal, const std::string& message, int status) {
    writeMessage(terminal, "\n" + message + "\n");
    waitForAnyKey(terminal);
    return status;
}

std::string installAdvice() {
    return "What to do: install one of the Debian packages " + knownPlayerPackages() +
           ",\n  for example:  sudo apt install openmpt123\n"
           "or set VORN_PLAYER to a player command before starting vornload, for example\n"
           "  VORN_PLAYER=\"xmp -q\" vornload\n"
           "(the module file is added as the command's last argument).\n";
}

int playModule(const std::string& hostPath, const ModuleFile& module,
               const PlayerEnvironment& environment, const PlayerTerminal& terminal) {
    const std::string shownPath = displayHostText(hostPath);
    const PlayerChoice player = choosePlayer(environment.vornPlayer, environment.pathList);
    if (player.words.empty())
        return fail(terminal,
                    "vorn: no module player is installed, so " + shownPath +
                        " cannot be played.\n" + moduleLines(module) + installAdvice(),
                    exitNoPlayer);

    writeMessage(terminal, "vorn: playing " + shownTitle(module) + " (" +
                               playTime(module.playSeconds) + ") with " + playerName(player) +
                               "\n");
    int waitStatus = 0;
    const int startError = platform::runChild(playerCommand(player, hostPath), waitStatus);
    restoreSettings(terminal);
    if (startError != 0) {
        std::string advice =
            player.fromEnvironment
                ? "What to do: check VORN_PLAYER (now " +
                      quoted(displayHostText(environment.vornPlayer)) +
                      "):\nits first word must be a program on PATH or a path to one.\n"
                : installAdvice();
        return fail(terminal,
                    "vorn: the player " + displayHostText(player.words.front()) +
                        " could not be started: " + std::strerror(startError) + ".\n" + advice,
                    exitPlayerNotStarted);
    }
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    const int status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 1;
    if (status != 0)
        return fail(terminal,
                    "vorn: the player " + playerName(player) + " ended with exit status " +
                        std::to_string(status) + " on " + shownPath +
                        ".\nIts own messages, if any, are above.\n",
                    status);
    return 0;
}

} // namespace

int vornMain(const std::vector<std::string>& arguments, const PlayerEnvironment& environment,
             const PlayerTerminal& terminal) {
    std::string joined;
    for (const std::string& argument : arguments)
        joined += (joined.empty() ? "" : " ") + argument;
    if (arguments.empty() || joined.find_first_not_of(' ') == std::string::npos)
        return fail(terminal, std::string("vorn: no module file was given.\n") + usageAdvice,
                    exitUsage);

    const ModuleArgument argument = splitArgument(joined);
    const std::string shownArgument = displayDosText(joined);
    if (argument.name.empty())
        return fail(terminal,
                    "vorn: no file name was given after the folder " + quoted(shownArgument) +
                        ".\n" + usageAdvice,
                    exitUsage);
    const HostFile host = findHostFile(joined);
    if (!host.directoryFound)
        return fail(terminal,
                    "vorn: cannot find the folder of " + quoted(shownArgument) + ".\n" +
                        "No folder on this machine answers to " +
                        quoted(displayDosText(argument.directory)) + ".\n" +
                        "What to do: check the module folder, the first line of vornload.cfg\n"
                        "(run vorncfg to change it); it must end with \"/\" or \"\\\".\n",
                    exitBadFile);
    if (!host.found)
        return fail(terminal,
                    "vorn: cannot find " + quoted(displayDosText(argument.name)) + " in " +
                        displayHostText(host.hostDirectory) + ".\n" +
                        "It may have been renamed or removed since the listing was drawn.\n"
                        "What to do: return to the fresh listing and pick the file again.\n",
                    exitBadFile);

    const std::string shownPath = displayHostText(host.hostPath);
    const FileRead file = readHostFile(host.hostPath);
    if (file.directory)
        return fail(terminal,
                    "vorn: " + shownPath + " is a folder, not a module file.\n" +
                        "What to do: pick a file; folders cannot be played.\n",
                    exitBadFile);
    if (!file.regular)
        return fail(terminal,
                    "vorn: " + shownPath + " is not a regular file (a device, pipe or socket).\n" +
                        "What to do: pick a module file.\n",
                    exitBadFile);
    if (file.error != 0) {
        const bool denied = file.error == EACCES || file.error == EPERM;
        return fail(terminal,
                    "vorn: cannot read " + shownPath + ": " + std::strerror(file.error) + ".\n" +
                        (denied ? "What to do: make the file readable for you and its folder "
                                  "searchable,\nfor example with chmod u+r and chmod u+x, or "
                                  "pick another file.\n"
                                : "What to do: pick another file.\n"),
                    exitBadFile);
    }

    const ModuleFile module = readModule(file.bytes);
    if (module.check != ModuleCheck::recognised)
        return fail(
            terminal,
            "vorn: " + shownPath + " is not a module that vorn can play.\n" +
                describeCheck(module) + "\n" + (module.sampleCount > 0 ? moduleLines(module) : "") +
                "What to do: pick another file; vorn plays modules with signatures such as\n"
                "M.K., M!K!, FLT4, 4CHN, 6CHN or 8CHN, and old modules with 15 samples.\n",
            exitBadFile);
    return playModule(host.hostPath, module, environment, terminal);
}

std::string displayHostText(std::string_view text) {
    std::string shown;
    std::size_t at = 0;
    while (at < text.size()) {
        const platform::Utf8Char c = platform::decodeUtf8(text.substr(at));
        const char32_t code = c.character;
        const bool valid = c.valid && c.length > 0 && code >= 0x20 && code != 0x7F &&
                           !(code >= 0x80 && code < 0xA0);
        if (valid) {
            shown.append(text.substr(at, c.length));
            at += c.length;
        } else {
            shown += '?';
            ++at;
        }
    }
    return shown;
}

std::string displayDosText(std::string_view text) {
    std::string shown;
    for (char c : text)
        platform::appendUtf8(shown, platform::glyphOf(static_cast<std::uint8_t>(c)));
    return shown;
}

} // namespace player
