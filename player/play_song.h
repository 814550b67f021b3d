#pragma once
// vorn's own way of playing: the song handed to the engine, which plays it to the sound
// device (or, without one, in silence at the pace of the clock) while the main thread
// follows it on the now-playing screen; or the song written to a WAV file.

#include "player/engine/play_list.h"
#include "player/files/player_state.h"
#include "player/engine/song.h"

#include <string>
#include <vector>

namespace console {
struct TextConsole;
}

namespace player {

struct SoundThread;

struct PlayRequest {
    std::string shownName; // the song's own name (code page 437)
    std::string hostPath;  // the host file, or the archive's path and the member's inside
    std::string outputPath;  // a WAV file to write instead of playing; empty to play
    // The songs N and P go through, or that a WAV file holds end to end, where the song
    // playing is; none for one module file written to a WAV file.
    PlayList* playList = nullptr;
    // The volume and end mode to start with, and as the user left them once the song ends.
    PlayerState* state = nullptr;
    std::string skipped = {}; // "Skipped NAME: the reason" for entries passed over before it
    std::vector<std::string> notice = {}; // for the screen from the start: why the index is unused
    song_index::IndexFile* index = nullptr; // where the songs' loudness is kept; none for none
    // Where the state is kept: an ending signal writes it as the run would leave it then.
    const StateKeeping* keeping = nullptr;
};

// Plays until the song ends or the user goes back; returns vorn's exit status. sound is the
// device's thread, started before the song was loaded; without a device (or once it is
// lost) the song plays silently. A WAV file is written without it.
int playSong(console::TextConsole& console, Song song, const PlayRequest& request,
             SoundThread& sound);

} // namespace player
