#pragma once
// The player named by VORN_PLAYER, which takes the place of vorn's own when it is set.

#include <string>
#include <string_view>
#include <vector>

namespace console {
struct TextConsole;
}

namespace player {

// VORN_PLAYER's words, split at blanks and tabs; empty when it is unset (nullptr) or holds
// blanks only.
std::vector<std::string> externalPlayerWords(const char* vornPlayer);

// The player's argument list for one file: its words, then the file as one last argument,
// made absolute so that a name beginning with "-" cannot be read as an option.
std::vector<std::string> playerCommand(const std::vector<std::string>& words,
                                       const std::string& hostPath);

struct ExternalPlayerEnd {
    int status = 0;      // vorn's exit status
    std::string message; // what to tell the user before the key that returns; empty for none
};

// Runs the player on the file with the terminal in the mode vorn found it in, and takes the
// terminal back afterwards whatever mode the player left. vornPlayer is VORN_PLAYER, as the
// message names it.
ExternalPlayerEnd runExternalPlayer(console::TextConsole& console,
                                    const std::vector<std::string>& words,
                                    const std::string& hostPath, const char* vornPlayer);

} // namespace player
