#pragma once
// What vorn remembers between runs: the volume, what happens at a song's end and whether
// songs are levelled to one loudness. Kept in
// $XDG_STATE_HOME/vorn/state (~/.local/state/vorn/state without it) as lines of
// "name=value"; a file that is missing, unreadable or broken gives the defaults, and a state
// that cannot be written is only not remembered.

#include <filesystem>
#include <string>

namespace player {

enum class SongEnd {
    backToList, // vorn ends and the loader shows its listing
    playOn,     // the next entry of the listing; after the last, back to the list
    repeat,     // the same song again
    shuffle,    // every entry once in a random order, then back to the list
    repeatList, // the next entry of the listing; after the last, the first again
};

struct PlayerState {
    int gainMillibel = 0;
    SongEnd songEnd = SongEnd::backToList;
    bool level = false;
    friend bool operator==(const PlayerState&, const PlayerState&) = default;
};

// The state file's path from the environment's XDG_STATE_HOME and HOME (either may be
// nullptr); a relative XDG_STATE_HOME is not taken, as the base directory rules say. Empty
// when neither gives an absolute folder: nothing is then read or written.
std::filesystem::path stateFilePath(const char* xdgStateHome, const char* home);

// Each line that is understood is taken; anything else leaves its default.
PlayerState readPlayerState(const std::filesystem::path& path);

// Written whole to a new file beside the old one, synced and renamed over it, so that the
// file is always either the old state or the new one; the folders are made as needed. A link
// at the file is followed only as the kernel's protected-symlink rule would. Unless written,
// the old file stays as it was.
enum class StateWrite { written, failed, linkRefused };
StateWrite writePlayerState(const std::filesystem::path& path, const PlayerState& state);

// Why the state cannot be kept at path: a link there that another user made in a shared
// folder, which writePlayerState does not follow. The whole message with what to do, or
// empty when there is none.
std::string stateLinkRefusal(const std::filesystem::path& path);

// M's turn: back to the list, play on, repeat, shuffle, repeat the list, and round again.
SongEnd nextSongEnd(SongEnd songEnd);

// The words the screen shows for it: "Back to the list", "Play on", "Repeat", "Shuffle",
// "Repeat the list".
std::string songEndName(SongEnd songEnd);

} // namespace player
