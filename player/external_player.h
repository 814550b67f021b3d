#pragma once
// Which module player vorn runs: the command in VORN_PLAYER, or the first installed of
// the players it knows. Installed players are found by looking into the directories of PATH,
// never by running anything.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace player {

struct PlayerChoice {
    std::vector<std::string> words; // program and options; empty when there is no player
    bool fromEnvironment = false;   // the words are VORN_PLAYER's
};

// vornPlayer is VORN_PLAYER's value (nullptr when unset; a value of blanks only counts as
// unset), pathList is PATH's.
PlayerChoice choosePlayer(const char* vornPlayer, std::string_view pathList);

// The full path of an executable regular file named program in one of the directories of
// pathList (an empty entry is the working directory).
std::optional<std::string> findOnPath(std::string_view program, std::string_view pathList);

// The player's argument list for one file: its words, then the file as one argument.
std::vector<std::string> playerCommand(const PlayerChoice& player, const std::string& hostPath);

// The Debian packages of the players vorn looks for, in the order it prefers them:
// "openmpt123, xmp or mikmod".
std::string knownPlayerPackages();

} // namespace player
