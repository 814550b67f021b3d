#pragma once
// What vorn remembers between runs: the volume, what happens at a song's end, whether songs
// are levelled to one loudness, the stereo separation and interpolation filter, and where the
// last run stopped (for vorn --resume). Kept in
// $XDG_STATE_HOME/vorn/state (~/.local/state/vorn/state without it) as lines of
// "name=value"; a file that is missing, unreadable or broken gives the defaults, and a state
// that cannot be written is only not remembered.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace player {

enum class SongEnd {
    backToList, // vorn ends and the loader shows its listing
    playOn,     // the next entry of the listing; after the last, back to the list
    repeat,     // the same song again
    shuffle,    // every entry once in a random order, then back to the list
    repeatList, // the next entry of the listing; after the last, the first again
    repeatListShuffled, // every entry once in a random order, then again in a new one
};

// The play list a run was started on, as it is made again: the things named, as absolute
// paths, or the folder whose listing the loader showed.
struct ResumeList {
    std::vector<std::string> paths = {}; // empty for a folder's listing
    std::string folder = {};        // the listing's folder, ending in "/"
    bool allModules = false;        // the listing of every module file (--all)
    friend bool operator==(const ResumeList&, const ResumeList&) = default;
};

// Where in it the run stopped: the entry (its index among the list's entries, and its path
// as entryPath gives it), the subsong chosen (-1: every subsong in turn) and the time of
// what plays, as heard.
struct ResumePoint {
    ResumeList list = {};
    std::size_t entry = 0;
    std::string song = {};
    int subsong = -1;
    double seconds = 0;
    friend bool operator==(const ResumePoint&, const ResumePoint&) = default;
};

struct PlayerState {
    int gainMillibel = 0;
    SongEnd songEnd = SongEnd::backToList;
    bool level = false;
    int stereoPercent = 100;   // the stereo separation, 0 to 200
    int interpolationTaps = 8; // the interpolation filter: 1, 2, 4 or 8 taps
    std::optional<ResumePoint> resume = {}; // none before a first run of a play list
    friend bool operator==(const PlayerState&, const PlayerState&) = default;
};

// Where a run keeps the state, and what it started from: the state as read, and as the run
// began (with an end mode it may have taken on itself).
struct StateKeeping {
    std::filesystem::path path; // empty: nothing is kept
    PlayerState atStart;
    PlayerState runStart;
};

// The state a run keeps when it leaves left: an end mode that the run took on itself, and a
// stereo separation or filter that an option gave, are not kept unless the user changed
// them; the ones read stay.
PlayerState stateToKeep(const StateKeeping& keeping, PlayerState left);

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

// The file's content for a state: what writePlayerState writes and readPlayerState reads. A
// resume point whose paths cannot be written as lines (a line break in a name) is left out.
std::string playerStateText(const PlayerState& state);

// Why the state cannot be kept at path: a link there that another user made in a shared
// folder, which writePlayerState does not follow. The whole message with what to do, or
// empty when there is none.
std::string stateLinkRefusal(const std::filesystem::path& path);

// Whether the end mode plays the list in a random order (shuffle, and the list repeated
// shuffled), and whether it plays the list round and round (repeat the list, shuffled or not).
bool playsShuffled(SongEnd songEnd);
bool repeatsTheList(SongEnd songEnd);

// M's turn: back to the list, play on, repeat, shuffle, repeat the list, repeat the list
// shuffled, and round again.
SongEnd nextSongEnd(SongEnd songEnd);

// The words the screen shows for it: "Back to the list", "Play on", "Repeat", "Shuffle",
// "Repeat the list", "Repeat list shuffled".
std::string songEndName(SongEnd songEnd);

} // namespace player
