/*
 * Connects the player's songs with the index. A song already loaded for playing goes through
 * recordSong, which writes to the index itself; readForIndex loads a play list entry on its own
 * and only returns the record, leaving the storing to its caller.
 */
#include "player/files/song_records.h"

#include "index/index_entries.h"
#include "index/index_path.h"
#include "platform/file_system/dos_names.h"
#include "player/display_text.h"
#include "player/engine/loudness.h"

namespace player {

song_index::IndexFile openSongIndex(const char* xdgCacheHome, const char* home) {
    return song_index::openIndex(song_index::indexPath(xdgCacheHome, home),
                                 song_index::Access::readWrite, song_index::linkedSqlite());
}

void recordSong(song_index::IndexFile& index, const std::string& hostPath,
                const song_index::Stamp& stamp, const Song& song) {
    if (!song_index::isOpen(index)) return;
    const std::string key = song_index::keyOf(hostPath);
    // Only the stamp decides: an entry that holds is left alone, even if it has no loudness yet.
    if (const auto entry = song_index::lookUp(index, key); entry && song_index::holds(entry->stamp, stamp))
        return;
    song_index::store(index, {key, stamp, songFacts(song.info)});
}

IndexReading readForIndex(const PlayListEntry& entry, const std::string& key, bool loudness) {
    const EntryBytes loaded = loadEntryBytes(entry);
    // A refused entry has no usable bytes, so this comes before the decoder is tried.
    if (loaded.refused) return {std::nullopt, unplayableMessage(*loaded.refused, loaded.names).brief};
    SongLoad load = loadSong(loaded.bytes);
    if (!load.song.module)
        return {std::nullopt, load.why.empty() ? "not a module" : displayHostText(load.why)};
    song_index::Entry read{key, loaded.stamp, songFacts(load.song.info)};
    if (loudness) {
        // Set before measuring, so that the figure does not depend on anyone's volume or filter
        // settings.
        setPlayControls(load.song, PlayControls{});
        // Without a result both fields stay unset and the record is still returned.
        if (const std::optional<Loudness> measured = measureLoudness(load.song)) {
            read.facts.loudness = measured->lufs;
            read.facts.peak = measured->peakDb;
        }
    }
    return {std::move(read), {}};
}

std::vector<std::string> indexNotice(const song_index::IndexFile& index) {
    if (index.trouble.empty()) return {};
    return {platform::codePageName("Playing without the index: " + index.trouble + "."),
            platform::codePageName(index.path)};
}

} // namespace player
