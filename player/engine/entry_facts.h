#pragma once
// What the play list's view shows of an entry before it plays: the decoder's facts of it,
// read in the background (player/engine/facts_reader.h) or taken from the song loaded.

#include "player/engine/list_entry.h"
#include "player/engine/song.h"

#include <string>

namespace player {

struct EntryFacts {
    std::string title;  // UTF-8, as the decoder gives it; may be empty
    std::string format; // the format's short name, for example "mod"
    int channels = 0;
    double seconds = 0;      // every subsong, one after the other
    bool unplayable = false; // the decoder refused it, or its bytes could not be read
};

EntryFacts songEntryFacts(const SongInfo& info);

// The entry's bytes read and decoded, as for playing it.
EntryFacts readEntryFacts(const PlayListEntry& entry);

} // namespace player
