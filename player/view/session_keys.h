#pragma once
// The keys of the now-playing screen and what each does to the session.

#include "player/play_session.h"

namespace console {
struct TextConsole;
}

namespace player {

enum class KeyAction { none, leave };

// Keys typed so far, acted on in order; an ended input (a script's standard input without a
// terminal) leaves the song playing. Whether a key came is said in took.
KeyAction takeKeys(console::TextConsole& console, PlaySession& session, bool& took);

} // namespace player
