#pragma once
// Modules inside an archive (zip, lha, 7z, rar, tar and its compressed forms, or one file
// compressed with gz, bz2 or xz), read with libarchive into memory: nothing is unpacked to
// disk, and a member is read no further than any module needs.

#include "player/unplayable.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace player {

struct ArchiveReading {
    std::optional<Unplayable> refused; // why the archive or the member cannot be played
    std::string reason;                // the library's or the system's words for it
    std::vector<std::string> members;  // moduleMembers: the module files inside, in name order
    std::string bytes;                 // readArchiveMember: the member's bytes
};

// The members whose names the player plays (listing/listing_rules.h), by their paths inside
// the archive; refused as broken, encrypted or without modules when none can be listed. One
// compressed file is named as the archive without its last extension ("song.mod.gz" holds
// "song.mod").
ArchiveReading moduleMembers(const std::string& path);

// The member's bytes; refused when it is not there, encrypted, or unpacks to more than
// moduleReadLimit (counted as it is read: the size an archive states may lie).
ArchiveReading readArchiveMember(const std::string& path, std::string_view member);

} // namespace player
