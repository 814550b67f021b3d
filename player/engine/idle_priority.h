#pragma once
// The threads that do what can wait (reading the list's facts, measuring loudness) run only
// when a core has nothing else to do: the decoder and the sound, the keys and the screen
// always come first.

namespace player {

// The calling thread at SCHED_IDLE, or where that is refused at the lowest nice value (below
// the walk's).
void takeIdlePriority();

} // namespace player
