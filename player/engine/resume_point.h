#pragma once
// Where a run stopped, for vorn --resume: taken from the engine's state at the end, and the
// next run's first song put there again.

#include "player/engine/list_entry.h"
#include "player/engine/song.h"
#include "player/files/player_state.h"

#include <string>

namespace player {

struct EngineState;

// A path as the resume point keeps it: absolute, without "." and doubled slashes, so that
// the entry of a list made from other spellings of the same paths is found again.
std::string resumePath(const std::string& path);

// The entry playing and its subsong and time as heard into point (its list left as it is).
// A song that ended by itself leaves the next entry of the listing, from its start, or no
// point after the last one (nothing is then to be resumed).
void takeStopPoint(std::optional<ResumePoint>& point, const EngineState& state);

// The state a run that began with started leaves now: the volume, the end mode and the stop
// point.
PlayerState stateLeft(PlayerState started, const EngineState& state);

// What an ending signal writes as the state (whole_file.h), should one come now: the state
// left as keeping keeps it; nullptr for nothing. Called on the engine's thread while it
// plays, a few times a second.
void keepStateAtSignalEnd(const EngineState* state);

// Whether entry is the song point stopped in.
bool stoppedIn(const ResumePoint& point, const PlayListEntry& entry);

// A song just loaded put where point stopped: its subsong, then its time to the frame (the
// decoder seeks to a row's start; the frames from there on are rendered away).
void goToResumePoint(Song& song, const ResumePoint& point);

} // namespace player
