/*
 * Turns a list entry into its path, its shown name, its bytes with a stamp of the file, and its
 * index record while that still holds. An entry is a plain file, or an archive's member when one
 * is named; the joined path is the index key. The stamp is the host file's, so a changed archive
 * outdates the records of all its members.
 */
#include "player/engine/list_entry.h"

#include "index/index_entries.h"
#include "listing/listing_rules.h"
#include "platform/file_system/dos_names.h"
#include "player/display_text.h"
#include "player/engine/archive_file.h"
#include "player/engine/module_file.h"

#include <cstring>
#include <sys/stat.h>

namespace player {

std::string entryPath(const PlayListEntry& entry) {
    return entry.member.empty() ? entry.hostPath : entry.hostPath + "/" + entry.member;
}

std::string shownName(const PlayListEntry& entry) {
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole path is the name;
    // "/a/b.mod" gives "b.mod".
    const std::string name = entry.hostPath.substr(entry.hostPath.rfind('/') + 1);
    return platform::codePageName(entry.member.empty() ? name : name + "/" + entry.member);
}

EntryBytes loadEntryBytes(const PlayListEntry& entry) {
    EntryBytes loaded;
    loaded.names.path = displayHostText(entryPath(entry));
    const std::string name = entry.hostPath.substr(entry.hostPath.rfind('/') + 1);
    if (!entry.member.empty() || listing::archiveName(name)) {
        // Before it is read: an archive changed meanwhile then has a stamp that no longer holds.
        if (struct stat status {}; ::stat(entry.hostPath.c_str(), &status) == 0)
            loaded.stamp = song_index::stampOf(status);
        ArchiveReading reading = entry.member.empty()
                                     ? moduleMembers(entry.hostPath)
                                     : readArchiveMember(entry.hostPath, entry.member);
        // An archive that holds modules after all has been changed since it was walked.
        if (entry.member.empty() && !reading.refused) reading.refused = Unplayable::memberNotFound;
        loaded.refused = reading.refused;
        loaded.names.reason = displayHostText(reading.reason);
        loaded.bytes = std::move(reading.bytes);
        return loaded;
    }
    ModuleFile file = readModuleFile(entry.hostPath);
    Unplayable why{};
    if (unreadable(file, why)) {
        loaded.refused = why;
        // With error 0 there is no system message: the reason stays empty and the refusal alone
        // tells why.
        if (file.error != 0) loaded.names.reason = std::strerror(file.error);
        return loaded;
    }
    loaded.bytes = std::move(file.bytes);
    loaded.stamp = file.stamp;
    return loaded;
}

std::optional<song_index::Entry> indexedEntry(song_index::IndexFile& index,
                                              const PlayListEntry& entry) {
    struct stat status {};
    if (!song_index::isOpen(index) || ::stat(entry.hostPath.c_str(), &status) != 0)
        return std::nullopt;
    std::optional<song_index::Entry> found =
        song_index::lookUp(index, song_index::keyOf(entryPath(entry)));
    // Compared with the file as it is now: a record from before a change counts as none, and
    // callers fall back on reading or measuring.
    if (!found || !song_index::holds(found->stamp, song_index::stampOf(status))) return std::nullopt;
    return found;
}

} // namespace player
