#pragma once
// The engine's steps of the levelling: each song's gain from the loudness measured, the
// songs not yet measured asked for on the measuring thread.

#include "player/engine/engine.h"

namespace player {

// The song playing at its levelled gain when levelling is on and its loudness is known (with
// measureFirst, measured now when it is not), at 0 dB otherwise; an unknown song is asked
// for, and so is the next one of the list once it is loaded.
void levelSong(EngineState& engine);
void askUpcomingLoudness(EngineState& engine);

// The songs measured in the background kept in the index as soon as they are measured (those
// measured as they play by default, as levelSong keeps them), not only when they next start.
void keepMeasuredLoudness(EngineState& engine);

// The L key: levelling off or on, from now on.
void toggleLevel(EngineState& engine);

} // namespace player
