#pragma once
// The now-playing screen of a session: the view brought up to date from the latest snapshot
// and drawn, whole or only the figures that changed.

#include "player/view/session_view.h"

#include <string>
#include <vector>

namespace console {
struct TextConsole;
}

namespace player {

// The screen as the view's snapshot has it, drawn now.
void redraw(console::TextConsole& console, SessionView& session);

// Draws the screen only when a figure on it changed since it was drawn last, at most once
// a frame unless forced (by a key, by news of the engine).
void redrawIfChanged(console::TextConsole& console, SessionView& session, bool now = false);

// Milliseconds until the next frame is due; whether it is due now.
int msUntilNextFrame(const SessionView& session);
bool frameDue(const SessionView& session);

void showNotice(SessionView& session, std::vector<std::string> notice);

// The end of a session on the screen: the key lines go, the cursor below the screen.
void leaveScreen(console::TextConsole& console);

} // namespace player
