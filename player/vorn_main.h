#pragma once
// The vorn program: plays the module the loader picked, with its own now-playing screen (or
// the player VORN_PLAYER names), or says clearly why it cannot and waits for a key, so that
// the words are read before the loader redraws.

#include "player/player_terminal.h"

#include <string>
#include <string_view>
#include <vector>

namespace player {

// Exit statuses of vorn's own failures; with VORN_PLAYER's player vorn exits with its status
// (128 + the signal's number when a signal ended it).
inline constexpr int exitUsage = 2;
inline constexpr int exitBadFile = 1; // missing, a folder, unreadable, not a module, unwritable
inline constexpr int exitPlayerNotStarted = 126;
inline constexpr int exitStopped = 3; // a WAV file stopped before the song's end: not written

struct PlayerEnvironment {
    const char* vornPlayer = nullptr; // VORN_PLAYER, nullptr when unset
};

// arguments are the command-line arguments after the program name: "--output FILE.wav" and
// "--subsong N", optionally, and the module, several words joined with one blank. Messages go to
// terminal (standard error when it has none).
int vornMain(const std::vector<std::string>& arguments, const PlayerEnvironment& environment,
             const PlayerTerminal& terminal);

// A host path as the messages show it: valid UTF-8 stays, control characters and bytes that
// are not UTF-8 become "?", so no name can send a control sequence to the terminal.
std::string displayHostText(std::string_view text);

// A DOS-side text (code page 437, as the loader's screen holds it) in UTF-8 glyphs.
std::string displayDosText(std::string_view text);

} // namespace player
