#pragma once
// The vorn program: plays the module the loader picked, with its own now-playing screen (or
// the player VORN_PLAYER names), or says clearly why it cannot and waits for a key, so that
// the words are read before the loader redraws. Started on a folder, an archive, a play list
// or several of them, it plays every module they hold as one play list.

#include "player/engine/song.h"
#include "player/unplayable.h"

#include <string>
#include <vector>

namespace console {
struct TextConsole;
}

namespace player {

struct PlayerEnvironment {
    const char* vornPlayer = nullptr; // VORN_PLAYER, nullptr when unset
    const char* xdgStateHome = nullptr; // where the state file is kept (player_state.h)
    const char* home = nullptr;
    // The host file the loader checked for the module at Enter; empty for none.
    std::string checkedFile = {};
    const char* xdgCacheHome = nullptr; // where the index is kept (player/files/song_records.h)
};

// What the command line asks for.
struct VornRequest {
    // The module argument: several words joined with one blank (the loader's "SONG    .MOD"
    // arrives so), unless the words name things of their own (vorn A B C).
    std::string module;
    std::string outputPath; // --output's WAV file; empty to play
    std::string subsong;    // --subsong's number as typed; empty for every subsong in turn
    bool allModules = false; // --all: the loader lists every module file, and so does N
    bool resume = false;     // --resume: the last play list, from where it stopped
    bool stereoGiven = false; // --stereo or --filter given: the state's value is not taken
    bool filterGiven = false;
    bool level = false;      // --level: songs levelled to one loudness
    std::vector<std::string> words = {}; // the operands, each as given
    PlayControls controls = {}; // --tempo, --pitch, --stereo and --filter, for every song
};

// Messages go to the console's terminal as plain text (standard error when it has none);
// the now-playing screen starts on it when the song plays.
int vornMain(const VornRequest& request, const PlayerEnvironment& environment,
             console::TextConsole& console);

} // namespace player
