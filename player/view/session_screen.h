#pragma once
// The now-playing screen of a session: the view brought up to date and drawn, whole or only
// the figures that changed.

#include "player/play_session.h"

#include <string>
#include <vector>

namespace console {
struct TextConsole;
}

namespace player {

void redraw(console::TextConsole& console, PlaySession& session);

// Draws the screen only when a figure on it changed since it was drawn last, at most once
// in redrawInterval unless forced by a key.
void redrawIfChanged(console::TextConsole& console, PlaySession& session, bool now = false);

void showNotice(PlaySession& session, std::vector<std::string> notice);

// The end of a session on the screen: the key lines go, the cursor below the screen.
void leaveScreen(console::TextConsole& console);

} // namespace player
