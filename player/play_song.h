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

struct PlayRequest {
    std::string listingName; // as the listing showed it
    std::string hostPath;
    std::string outputPath;  // a WAV file to write instead of playing; empty to play
    const char* deviceName = "default";
};

// Plays until the song ends or the user goes back; returns vorn's exit status.
int playSong(console::TextConsole& console, Song& song, const PlayRequest& request);

// The two notice lines for a device that could not be opened or stopped: ALSA's reason, and
// what to do.
std::vector<std::string> noDeviceNotice(const std::string& reason);

} // namespace player
