/*
 * Resets the silent clock's start and frame count together, since the next due time comes from
 * both.
 */
#include "player/play_session.h"

namespace player {

void restartSilentClock(PlaySession& session) {
    session.silentStart = Clock::now();
    session.silentFrames = 0;
}

} // namespace player
