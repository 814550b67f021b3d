#pragma once
// The engine going through the play list: the next song loaded ahead while one plays, N and
// P, and what the end mode makes of a song's end.

#include "player/engine/engine.h"

namespace player {

// Loads the next song of the list ahead, at a moment the device has what it needs.
void prepareUpcoming(EngineState& engine);

// To the song step entries away (1 the next, -1 the previous) that plays; false, with the
// entries passed over said, when there is none.
bool goToListSong(EngineState& engine, int step);

// To the list's entry (its place in the listing) when it plays; false, with the reason said,
// when it does not or the list has no such entry.
bool goToListEntry(EngineState& engine, std::size_t entry);

// At the song's end, what the end mode says: true when a song plays on.
bool songGoesOn(EngineState& engine);

// The end mode songEnd from now on, and the order it plays the list in.
void setSongEnd(EngineState& engine, SongEnd songEnd);

// A module file that the list did not hold, put into it after the song playing (at the end
// of the listing's order) and played; false, with the reason said, when it does not play:
// the list is then as it was.
bool playNewEntry(EngineState& engine, const std::string& path);

} // namespace player
