#pragma once
// A session played to the sound device, block by block as the device takes them, or without
// one (or once it is lost) in silence at the pace of the clock.

#include "player/play_session.h"

namespace console {
struct TextConsole;
}

namespace player {

// Plays until the song (and the list) ends or the user goes back; returns vorn's exit status.
int playToDevice(console::TextConsole& console, PlaySession& session);

} // namespace player
