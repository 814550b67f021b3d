/*
 * Splits the player's command into words, appends the file and runs the result as a child while
 * the console is released. The outcome becomes an exit status for vorn, with a message when the
 * player could not be started or ended with a status other than 0.
 */
#include "player/external_player.h"

#include "console/text_console.h"
#include "platform/terminal/child_process.h"
#include "player/display_text.h"
#include "player/unplayable.h"

#include <cstring>
#include <filesystem>
#include <sys/wait.h>

namespace player {

std::vector<std::string> externalPlayerWords(const char* vornPlayer) {
    std::vector<std::string> words;
    if (vornPlayer == nullptr) return words;
    const std::string_view text = vornPlayer;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(" \t", at)) != std::string_view::npos) {
        const std::size_t end = text.find_first_of(" \t", at);
        // For the last word end is npos, and substr stops at the text's end; the next search from
        // npos then finds nothing and ends the loop. "a  bc" gives "a" from 0 and "bc" from 3.
        words.emplace_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

std::vector<std::string> playerCommand(const std::vector<std::string>& words,
                                       const std::string& hostPath) {
    std::vector<std::string> command = words;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(hostPath, error);
    // If the current folder cannot be determined, the path goes in as it was given.
    command.push_back(error ? hostPath : absolute.string());
    return command;
}

ExternalPlayerEnd runExternalPlayer(console::TextConsole& console,
                                    const std::vector<std::string>& words,
                                    const std::string& hostPath, const char* vornPlayer) {
    int waitStatus = 0;
    console::releaseForChild(console);
    const int startError = platform::runChild(playerCommand(words, hostPath), waitStatus,
                                              platform::Outliving::killed);
    // Taken back before the outcome is looked at, so every return below leaves the console
    // reclaimed, a failed start included.
    console::reclaimAfterChild(console);
    // words must hold at least one word: front() on an empty list is undefined.
    const std::string player = displayHostText(words.front());
    if (startError != 0)
        return {exitPlayerNotStarted,
                "vorn: the player " + player + " could not be started: " +
                    std::strerror(startError) + ".\n" + "What to do: check VORN_PLAYER (now \"" +
                    displayHostText(vornPlayer) +
                    "\"):\nits first word must be a program on PATH or a path to one,\n"
                    "or unset it to play with vorn itself.\n"};
    // The shell's convention: a player ended by SIGINT (2) gives 130. No message goes with it.
    if (WIFSIGNALED(waitStatus)) return {128 + WTERMSIG(waitStatus), {}};
    const int status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 1;
    if (status == 0) return {};
    return {status, "vorn: the player " + player + " ended with exit status " +
                        std::to_string(status) + " on " + displayHostText(hostPath) +
                        ".\nIts own messages, if any, are above.\n"};
}

} // namespace player
