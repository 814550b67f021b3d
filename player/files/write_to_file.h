#pragma once
// A song written to a WAV file instead of played, on the main thread: the file takes the
// song at its own pace, the keys and the screen going on meanwhile.

#include "player/engine/engine.h"
#include "player/view/session_view.h"

#include <string>

namespace console {
struct TextConsole;
}

namespace player {

// Writes the state's song to the view's output path, and with a play list the songs after it
// as the end mode goes on to them; returns vorn's exit status, after the failure has been
// shown. The view's snapshot is the writer's to take.
int writeToFile(console::TextConsole& console, SessionView& session, EngineState& state);

} // namespace player
