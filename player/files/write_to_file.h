#pragma once
// A session written to a WAV file instead of played, the keys and the screen going on meanwhile.

#include "player/play_session.h"

#include <string>

namespace console {
struct TextConsole;
}

namespace player {

// Writes the song to outputPath, and with a play list the songs after it as the end mode
// goes on to them; returns vorn's exit status, after the failure has been shown.
int writeToFile(console::TextConsole& console, PlaySession& session, const std::string& outputPath);

} // namespace player
