#pragma once
// The objects of the MPRIS interface on the bus: /org/mpris/MediaPlayer2 with its root and
// Player interfaces, whose properties are read from the latest snapshot and whose calls
// become commands in the queue.

#include "player/bus/mpris_shared.h"

namespace player {

// Puts both interfaces on side's connection; negative (an errno) when the bus refused them.
int addMprisObjects(BusSide& side);

// What changed since it was last told, with PropertiesChanged, and a jump with Seeked;
// negative when the bus did not take the signals.
int tellChanges(BusSide& side);

} // namespace player
