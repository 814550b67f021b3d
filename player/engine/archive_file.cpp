/*
 * Lists the modules in an archive and reads one of them into memory, each call opening the archive
 * afresh and going through its members in order. openArchive and nextMember record a failure in
 * the ArchiveReading and return false, so the public functions learn the outcome from refused.
 * Names from moduleMembers can be handed to readArchiveMember, because both take them from
 * memberName.
 */
#include "player/engine/archive_file.h"

#include "listing/listing_rules.h"
#include "player/engine/module_file.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace player {

namespace {

struct ArchiveDeleter {
    void operator()(archive* reader) const { archive_read_free(reader); }
};
using ArchiveHandle = std::unique_ptr<archive, ArchiveDeleter>;

constexpr std::size_t readBlockBytes = 65536;

// Without a slash, rfind gives npos, which plus 1 wraps to 0, and the whole path is the name.
std::string baseNameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// The one file that gz, bz2 or xz alone hold has no name of its own there.
std::string compressedFileName(const std::string& path) {
    std::string name = baseNameOf(path);
    return name.substr(0, name.rfind('.'));
}

bool oneFileCompressed(const std::string& path) {
    const std::string extension = listing::lowerExtension(baseNameOf(path));
    return extension == "gz" || extension == "bz2" || extension == "xz";
}

// Returns false so that a caller can record the refusal and return in one statement.
bool refuse(ArchiveReading& reading, Unplayable why, std::string reason = {}) {
    reading.refused = why;
    reading.reason = std::move(reason);
    return false;
}

// Only a regular file is opened: a pipe in an archive's place would hold the reader.
bool openArchive(ArchiveHandle& reader, const std::string& path, ArchiveReading& reading) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // Kept at once, as later calls may overwrite errno.
        const int error = errno;
        return refuse(reading, error == EACCES ? Unplayable::readDenied : Unplayable::readFailed,
                      std::strerror(error));
    }
    if (S_ISDIR(info.st_mode)) return refuse(reading, Unplayable::folder);
    if (!S_ISREG(info.st_mode)) return refuse(reading, Unplayable::notRegularFile);
    reader.reset(archive_read_new());
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_all(reader.get());
    // The raw format takes any bytes at all: only where the name says one file is compressed
    // (a tar inside still reads as a tar, whose bid is the higher).
    if (oneFileCompressed(path)) archive_read_support_format_raw(reader.get());
    if (archive_read_open_filename(reader.get(), path.c_str(), readBlockBytes) == ARCHIVE_OK)
        return true;
    const int error = archive_errno(reader.get());
    if (error == EACCES) return refuse(reading, Unplayable::readDenied, std::strerror(error));
    const char* words = archive_error_string(reader.get());
    return refuse(reading, Unplayable::archiveBroken, words ? words : "unknown format");
}

// The next member's header: false at the end or when the archive is broken (refused then).
bool nextMember(archive* reader, archive_entry*& entry, ArchiveReading& reading) {
    const int result = archive_read_next_header(reader, &entry);
    // A warning still comes with a usable header, so the member is not lost.
    if (result == ARCHIVE_OK || result == ARCHIVE_WARN) return true;
    if (result == ARCHIVE_EOF) return false;
    // Only above zero means encrypted members were seen; the library uses negative values for not
    // knowing. Asked first, since an encrypted archive can fail in the same way as a damaged one.
    if (archive_read_has_encrypted_entries(reader) > 0)
        return refuse(reading, Unplayable::archiveEncrypted);
    const char* words = archive_error_string(reader);
    return refuse(reading, Unplayable::archiveBroken, words ? words : "damaged");
}

std::string memberName(archive* reader, archive_entry* entry, const std::string& path) {
    // The format is settled only once a header has been read, so this must follow nextMember. The
    // raw format gives no real name, and the archive's own has to serve.
    if (archive_format(reader) == ARCHIVE_FORMAT_RAW) return compressedFileName(path);
    const char* name = archive_entry_pathname(entry);
    return name ? name : "";
}

// Folders and links are passed over even when their names look like a module's.
bool moduleMember(archive_entry* entry, const std::string& name) {
    return archive_entry_filetype(entry) == AE_IFREG && listing::playableName(baseNameOf(name));
}

} // namespace

ArchiveReading moduleMembers(const std::string& path) {
    ArchiveReading reading;
    ArchiveHandle reader;
    if (!openArchive(reader, path, reading)) return reading;
    archive_entry* entry = nullptr;
    bool anyEncrypted = false;
    while (nextMember(reader.get(), entry, reading)) {
        const std::string name = memberName(reader.get(), entry, path);
        if (moduleMember(entry, name)) reading.members.push_back(name);
        // Counts members of any kind, so that an archive with no module names to show but
        // something encrypted is reported as encrypted rather than as having no modules.
        anyEncrypted = anyEncrypted || archive_entry_is_encrypted(entry) != 0;
    }
    // What was listed before a damaged part still plays; the damage shows when it is reached.
    if (!reading.members.empty()) {
        reading.refused.reset();
        std::sort(reading.members.begin(), reading.members.end());
    } else if (!reading.refused) {
        // Reached only after a proper end of the archive; a refusal from nextMember is kept as it
        // is.
        refuse(reading, anyEncrypted ? Unplayable::archiveEncrypted : Unplayable::noModulesInside);
    }
    return reading;
}

ArchiveReading readArchiveMember(const std::string& path, std::string_view member) {
    ArchiveReading reading;
    ArchiveHandle reader;
    if (!openArchive(reader, path, reading)) return reading;
    archive_entry* entry = nullptr;
    while (nextMember(reader.get(), entry, reading)) {
        // The library skips the unread data of a passed member at the next header. With duplicate
        // names the first one is read.
        if (memberName(reader.get(), entry, path) != member) continue;
        if (archive_entry_is_data_encrypted(entry)) {
            refuse(reading, Unplayable::archiveEncrypted);
            return reading;
        }
        // Spares the unpacking when the stated size is already too large; a member that states
        // none goes on to the count in the loop.
        if (archive_entry_size_is_set(entry) &&
            static_cast<std::uint64_t>(archive_entry_size(entry)) > moduleReadLimit) {
            refuse(reading, Unplayable::unpacksTooLarge);
            return reading;
        }
        char buffer[readBlockBytes];
        for (;;) {
            const la_ssize_t count = archive_read_data(reader.get(), buffer, sizeof buffer);
            // The end of the member. An empty member ends here too, with no bytes and no refusal.
            if (count == 0) return reading;
            // Stricter than for headers: a mere warning is negative as well and refuses the
            // member, as its data may not be whole.
            if (count < 0) {
                const char* words = archive_error_string(reader.get());
                refuse(reading,
                       archive_read_has_encrypted_entries(reader.get()) > 0
                           ? Unplayable::archiveEncrypted
                           : Unplayable::archiveBroken,
                       words ? words : "damaged");
                // Part of a module must not pass for the whole, so what was read before the
                // failure is dropped.
                reading.bytes.clear();
                return reading;
            }
            // Tested before appending, so bytes never grows past the limit, whatever size was
            // stated.
            if (reading.bytes.size() + static_cast<std::size_t>(count) > moduleReadLimit) {
                refuse(reading, Unplayable::unpacksTooLarge);
                reading.bytes.clear();
                // clear alone keeps the capacity, which may be close to the limit by now; this
                // asks for the memory to be given back.
                reading.bytes.shrink_to_fit();
                return reading;
            }
            reading.bytes.append(buffer, static_cast<std::size_t>(count));
        }
    }
    // The loop also ends on a broken or encrypted archive, and that reason must not be replaced by
    // a missing member.
    if (!reading.refused) refuse(reading, Unplayable::memberNotFound);
    return reading;
}

} // namespace player
