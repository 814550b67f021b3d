#include "player/engine/list_entry.h"

#include "listing/listing_rules.h"
#include "platform/file_system/dos_names.h"
#include "player/display_text.h"
#include "player/engine/archive_file.h"
#include "player/engine/module_file.h"

#include <cstring>

namespace player {

std::string entryPath(const PlayListEntry& entry) {
    return entry.member.empty() ? entry.hostPath : entry.hostPath + "/" + entry.member;
}

std::string shownName(const PlayListEntry& entry) {
    const std::string name = entry.hostPath.substr(entry.hostPath.rfind('/') + 1);
    return platform::codePageName(entry.member.empty() ? name : name + "/" + entry.member);
}

EntryBytes loadEntryBytes(const PlayListEntry& entry) {
    EntryBytes loaded;
    loaded.names.path = displayHostText(entryPath(entry));
    const std::string name = entry.hostPath.substr(entry.hostPath.rfind('/') + 1);
    if (!entry.member.empty() || listing::archiveName(name)) {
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
        if (file.error != 0) loaded.names.reason = std::strerror(file.error);
        return loaded;
    }
    loaded.bytes = std::move(file.bytes);
    return loaded;
}

} // namespace player
