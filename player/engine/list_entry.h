#pragma once
// One entry of a play list: a module file of its own, or a module inside an archive; the
// name it is shown by, and its bytes read into memory for the decoder.

#include "index/index_file.h"
#include "index/index_record.h"
#include "player/unplayable.h"

#include <optional>
#include <string>

namespace player {

struct PlayListEntry {
    std::string listingName; // the 12 cells of the loader's listing; empty off the listing
    std::string hostPath;    // the module file, or the archive that holds the module
    // The module's path inside the archive at hostPath; empty for a file of its own. An
    // archive entry without one stands for an archive that holds nothing playable.
    std::string member = {};
    // Put into the list from outside it (a file the desktop opened): no part of what the list
    // is made from, and so not where it is resumed.
    bool opened = false;
};

// The entry as a path: the host file's, or the archive's followed by "/" and the member's
// ("/mods/pack.zip/inner/name.it").
std::string entryPath(const PlayListEntry& entry);

// The entry's own name in code page 437 as the screen shows it: the host file's name, or
// the archive's name and the member's path ("pack.zip/inner/name.it").
std::string shownName(const PlayListEntry& entry);

struct EntryBytes {
    std::string bytes;
    song_index::Stamp stamp; // the file's status as it was read; an archive member has its archive's
    std::optional<Unplayable> refused; // why there are none
    UnplayableNames names;             // the path and the reason, for the refusal's message
};

// The whole module, read from its file or unpacked from its archive into memory.
EntryBytes loadEntryBytes(const PlayListEntry& entry);

// The index's record of the entry, while its file is as it was when recorded; none otherwise,
// and where the index is closed.
std::optional<song_index::Entry> indexedEntry(song_index::IndexFile& index,
                                              const PlayListEntry& entry);

} // namespace player
