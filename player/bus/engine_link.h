#pragma once
// The session bus and the engine, for the view that follows both: the engine's snapshot as
// the bus shows it, and the bus's commands as the engine takes them.

#include "player/bus/bus_command.h"
#include "player/bus/player_snapshot.h"
#include "player/engine/engine_command.h"
#include "player/engine/song_snapshot.h"

#include <chrono>
#include <vector>

namespace player {

// The end mode as the desktop knows it: none (back to the list, play on, shuffle), the song
// again, the list again (shuffled or not); Shuffle is on for shuffle and the list repeated
// shuffled.
LoopStatus loopStatusOf(SongEnd songEnd);

// The engine's snapshot now, after before (the one published last): a position that moves
// otherwise than the clock, within the same song, counts as a jump.
PlayerSnapshot playerSnapshotOf(const EngineSnapshot& song, const PlayerSnapshot& before,
                                std::chrono::steady_clock::time_point now);

// What the engine is to do for a command of the bus, in the end mode songEnd:
// the state, time, volume and end mode asked for as they are (never as steps from what the
// snapshot shows, which keys may have changed since), Stop a pause at the start, a file to
// open played next. Quit is the view's own (it leaves), none for the engine.
std::vector<EngineCommand> engineCommandsOf(const BusCommand& command, SongEnd songEnd);

} // namespace player
