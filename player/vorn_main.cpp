#include "player/vorn_main.h"

#include "console/program_end.h"
#include "console/text_console.h"
#include "platform/terminal/child_process.h"
#include "platform/terminal/code_page_437.h"
#include "platform/file_system/dos_names.h"
#include "player/external_player.h"
#include "player/host_file.h"
#include "player/play_song.h"
#include "player/song.h"
#include "player/sound_device.h"
#include "player/sound_thread.h"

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

// More than any module needs, samples and all; a larger file is not read.
constexpr std::size_t readLimit = 64 * 1024 * 1024;

const char* usageAdvice =
    "What to do: name one module file, for example:  vorn /home/me/mods/SONG.MOD\n"
    "or, to write it as a WAV file:  vorn --output song.wav /home/me/mods/SONG.MOD\n";

// As a failure report names the program: exactly 8 characters.
constexpr std::string_view programName = "VORN    ";

struct FileRead {
    int error = 0; // errno of a failed stat, open or read
    bool directory = false;
    bool regular = true;
    bool tooLarge = false; // larger than readLimit: not read at all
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
    file.tooLarge = static_cast<std::uint64_t>(info.st_size) > readLimit;
    if (file.tooLarge) return file;
    // Non-blocking, so that a pipe put in the file's place since cannot hold vorn.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        file.error = errno;
        return file;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        file.regular = false;
    } else {
        file.bytes.reserve(static_cast<std::size_t>(info.st_size));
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

int fail(const PlayerTerminal& terminal, const std::string& message, int status) {
    writeMessage(terminal, "\n" + message + "\n");
    waitForAnyKey(terminal);
    return status;
}

int runExternalPlayer(const std::vector<std::string>& words, const std::string& hostPath,
                      const PlayerEnvironment& environment, const PlayerTerminal& terminal) {
    int waitStatus = 0;
    const int startError = platform::runChild(playerCommand(words, hostPath), waitStatus);
    restoreSettings(terminal);
    if (startError != 0)
        return fail(terminal,
                    "vorn: the player " + displayHostText(words.front()) +
                        " could not be started: " + std::strerror(startError) + ".\n" +
                        "What to do: check VORN_PLAYER (now " +
                        quoted(displayHostText(environment.vornPlayer)) +
                        "):\nits first word must be a program on PATH or a path to one,\n"
                        "or unset it to play with vorn itself.\n",
                    exitPlayerNotStarted);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    const int status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 1;
    if (status != 0)
        return fail(terminal,
                    "vorn: the player " + displayHostText(words.front()) +
                        " ended with exit status " + std::to_string(status) + " on " +
                        displayHostText(hostPath) + ".\nIts own messages, if any, are above.\n",
                    status);
    return 0;
}

// The built-in player owns the terminal as a console while it plays.
int runBuiltInPlayer(Song& song, const PlayRequest& request, SoundThread& sound) {
    console::TextConsole console;
    try {
        console::openConsole(console);
        // What was typed before the screen shows was meant for the list: a second Enter would
        // end the song at once.
        if (!console::detached(console)) console::discardKeys(console);
        const int status = playSong(console, song, request, sound);
        return console::closeProgram(console, console::ProgramEnd{console::EndKind::normal, status},
                                     programName);
    } catch (...) {
        return console::closeProgram(console, console::programEndOf(std::current_exception()),
                                     programName);
    }
}

struct Invocation {
    std::string outputPath; // after --output
    std::string module;     // the rest, joined with blanks
    bool outputWithoutFile = false;
};

// The options are read as the command-line check in main reads them: --output takes the next
// argument wherever it stands, and "--" ends the options.
Invocation invocationOf(const std::vector<std::string>& arguments) {
    Invocation invocation;
    bool optionsEnded = false;
    bool firstPart = true;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (!optionsEnded && arguments[i] == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arguments[i] == "--output") {
            if (i + 1 == arguments.size()) {
                invocation.outputWithoutFile = true;
                return invocation;
            }
            invocation.outputPath = arguments[++i];
        } else {
            invocation.module += (firstPart ? "" : " ") + arguments[i];
            firstPart = false;
        }
    }
    return invocation;
}

} // namespace

int vornMain(const std::vector<std::string>& arguments, const PlayerEnvironment& environment,
             const PlayerTerminal& terminal) {
    const Invocation invocation = invocationOf(arguments);
    if (invocation.outputWithoutFile)
        return fail(terminal,
                    std::string("vorn: --output needs the name of a WAV file.\n") + usageAdvice,
                    exitUsage);
    const std::string& joined = invocation.module;
    if (joined.find_first_not_of(' ') == std::string::npos)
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

    if (file.tooLarge)
        return fail(terminal,
                    "vorn: " + shownPath + " is larger than any module (over " +
                        std::to_string(readLimit / (1024 * 1024)) + " MB).\n" +
                        "What to do: pick a module file.\n",
                    exitBadFile);
    const std::vector<std::string> externalPlayer = externalPlayerWords(environment.vornPlayer);
    const bool toFile = !invocation.outputPath.empty();
    const bool external = !externalPlayer.empty() && !toFile;
    // The decoder's first module takes most of the start; the device opens meanwhile.
    SoundThread sound;
    if (!external && !toFile) startSound(sound, defaultDeviceName);
    SongLoad load = loadSong(file.bytes);
    if (!load.song.module) {
        stopSound(sound); // not held while the message waits for a key
        return fail(terminal,
                    "vorn: " + shownPath + " is not a module that vorn can play.\n" +
                        "The decoder says: " + displayHostText(load.why) + ".\n" +
                        "What to do: pick another file; vorn plays the module formats of\n"
                        "libopenmpt (MOD, S3M, XM, IT and many more).\n",
                    exitBadFile);
    }
    if (external) return runExternalPlayer(externalPlayer, host.hostPath, environment, terminal);
    // A host name typed by hand is UTF-8, where the listing's cells are code page 437.
    const std::string listingName =
        host.literal ? platform::codePageName(host.hostPath.substr(host.hostPath.rfind('/') + 1))
                     : argument.name;
    const PlayRequest request{listingName, host.hostPath, invocation.outputPath};
    return runBuiltInPlayer(load.song, request, sound);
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
