#pragma once
// The signals sent to the process are left to the main thread, which alone changes the
// terminal's restore plan: a handler on another thread could read a plan while it is
// replaced. Each thread vorn starts calls this first; a library's threads started from
// there (a sound server's) inherit the mask.

namespace player {

void leaveSignalsToMainThread();

} // namespace player
