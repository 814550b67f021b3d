/*
 * Loads an entry's bytes and decodes them for its facts; refused bytes and a failed decode both
 * come back as unplayable with empty facts.
 */
#include "player/engine/entry_facts.h"

namespace player {

EntryFacts songEntryFacts(const SongInfo& info) {
    return {info.title, info.type, info.channels, info.seconds, false};
}

EntryFacts readEntryFacts(const PlayListEntry& entry) {
    const EntryBytes loaded = loadEntryBytes(entry);
    if (loaded.refused) return {{}, {}, 0, 0, true};
    const SongLoad load = loadSong(loaded.bytes);
    if (!load.song.module) return {{}, {}, 0, 0, true};
    return songEntryFacts(load.song.info);
}

} // namespace player
