#pragma once
// vorn's own way of playing: the song rendered period by period to the sound device (or,
// without one, in silence at the pace of the clock), or to a WAV file, with the now-playing
// screen and its keys.

#include "player/song.h"

#include <string>

namespace console {
struct TextConsole;
}

namespace player {

struct SoundDevice;

struct PlayRequest {
    std::string listingName; // as the listing showed it
    std::string hostPath;
    std::string outputPath;  // a WAV file to write instead of playing; empty to play
};

// Plays until the song ends or the user goes back; returns vorn's exit status. device is the
// one opened to play on, or, when it could not be opened, the reason why (and the song plays
// silently); a WAV file is written without it.
int playSong(console::TextConsole& console, Song& song, const PlayRequest& request,
             SoundDevice& device);

} // namespace player
