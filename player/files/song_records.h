#pragma once
// vorn's part in the index: every song it loads is recorded there, unless the index already
// holds it as the file is now. A trouble with the index never stops a song: the index is
// closed for the rest of the run and the screen says so once.

#include "index/index_file.h"
#include "index/index_record.h"
#include "player/engine/list_entry.h"
#include "player/engine/song.h"

#include <optional>
#include <string>
#include <vector>

namespace player {

// The index at $XDG_CACHE_HOME/vorn/index.sqlite (or under ~/.cache), opened for writing.
song_index::IndexFile openSongIndex(const char* xdgCacheHome, const char* home);

// Records what the decoder says of the song loaded from hostPath, the file as it was read.
void recordSong(song_index::IndexFile& index, const std::string& hostPath,
                const song_index::Stamp& stamp, const Song& song);

// An entry of a play list read for the index: its record, or why it is not a module.
struct IndexReading {
    std::optional<song_index::Entry> entry; // keyed by key
    std::string why;                        // a few words, where entry is none
};

// With loudness, the song's loudness and sample peak are measured too, at the default play
// controls, as the levelling keeps them in the index (none for a song silent throughout).
IndexReading readForIndex(const PlayListEntry& entry, const std::string& key, bool loudness);

// The lines that tell why vorn plays without its index (code page 437); none while it is
// well.
std::vector<std::string> indexNotice(const song_index::IndexFile& index);

} // namespace player
