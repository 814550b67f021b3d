#pragma once
// The main thread while the engine plays: keys become commands, the screen is drawn from the
// engine's snapshots at the view's own pace, and nothing here waits for the engine or the
// device.

#include "player/view/session_view.h"

#include <string>

namespace console {
struct TextConsole;
}

namespace player {

struct Engine;

// Until the song (and the list) ends or the user goes back; returns vorn's exit status. The
// engine is stopped (silent at once) before this returns. The list's facts are read
// meanwhile (player/engine/facts_reader.h), and recorded in the index at indexPath unless it
// is empty.
int followEngine(console::TextConsole& console, SessionView& session, Engine& engine,
                 std::string indexPath);

} // namespace player
