#pragma once
// The keys of the now-playing screen: those of the text rows change the view itself, the
// others become commands for the engine.

#include "player/engine/engine_command.h"
#include "player/view/session_view.h"

namespace console {
struct TextConsole;
}

namespace player {

struct KeysTaken {
    bool leave = false; // a key that ends the session
    bool any = false;   // a key came
};

// Keys typed so far, acted on in order; an ended input (a script's standard input without a
// terminal) leaves the song playing. Without commands (a WAV file is written) the keys that
// would change the song do nothing.
KeysTaken takeKeys(console::TextConsole& console, SessionView& session, CommandQueue* commands);

} // namespace player
