/*
 * Compares two snapshots, leaving out positionSeconds, takenAt and seeks, so that a song merely
 * playing on is no change; a jump still shows through jumps.
 */
#include "player/bus/player_snapshot.h"

namespace player {

bool differsBeyondPosition(const PlayerSnapshot& a, const PlayerSnapshot& b) {
    return a.status != b.status || a.loop != b.loop || a.shuffle != b.shuffle ||
           a.track != b.track || a.title != b.title || a.artist != b.artist || a.path != b.path ||
           a.lengthSeconds != b.lengthSeconds || a.gainMillibel != b.gainMillibel ||
           a.canGoNext != b.canGoNext || a.canGoPrevious != b.canGoPrevious || a.jumps != b.jumps;
}

} // namespace player
