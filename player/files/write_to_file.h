#pragma once
// A song written to a WAV file instead of played, on the main thread: the file takes the
// song at its own pace, the keys and the screen going on meanwhile.

#include "player/engine/song.h"
#include "player/view/session_view.h"

#include <string>

namespace console {
struct TextConsole;
}

namespace player {

// Writes the song to the view's output path; returns vorn's exit status, after the failure
// has been shown. The view's snapshot is the writer's, the song named as listingName and
// hostPath.
int writeToFile(console::TextConsole& console, SessionView& session, Song& song,
                const std::string& listingName, const std::string& hostPath);

} // namespace player
