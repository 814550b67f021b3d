// Writing "vornload.cfg" so that a failure never costs the user the settings already there:
// the file is written whole (platform/file_system/whole_file.h), a link at its name followed
// only where the kernel's protected-symlink rule would. Where a whole new file cannot be put
// in its place (a directory the user may not add to, or an old file of someone else's that
// the new one could not take the owner of, as in a shared or sticky folder), the old file is
// written over in place, as the user's right to write it allows.

#include "console/program_end.h"
#include "platform/file_system/whole_file.h"
#include "platform/terminal/write_all.h"
#include "settings/file_failure.h"
#include "settings/settings.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace settings {

namespace {

using platform::FileDescriptor;

// The file that the new content replaces, when there is one. It must be one that the user
// may write: a directory or a device of that name is refused as the file would be.
bool oldFile(const std::string& target, struct stat& old) {
    if (::stat(target.c_str(), &old) != 0) {
        if (errno == ENOENT) return false;
        console::raiseFailure(fileFailure(FileStep::creating, errno));
    }
    if (!S_ISREG(old.st_mode)) console::raiseFailure(console::accessError);
    if (const int refused = platform::replaceableFile(target, old); refused != 0)
        console::raiseFailure(fileFailure(FileStep::creating, refused));
    return true;
}

// The directory's refusal of a new entry, which writing in place can get round.
bool refusedByTheDirectory(int error) {
    return error == EACCES || error == EPERM;
}

// False when the new file cannot belong to the old one's owner and group (a file the user
// may write but does not own): replacing it would take it from them.
bool keepsOwner(int fd, const struct stat& old) {
    return ::fchown(fd, old.st_uid, old.st_gid) == 0;
}

// Unlike the terminal's writes, which give up quietly, a settings file cut short must never
// pass for a written one: every refusal is raised.
void raiseAtWriteFailure(int error) {
    if (error != 0) console::raiseFailure(fileFailure(FileStep::writing, error));
}

// Overwrites the old bytes before cutting off the rest, so that only new settings longer
// than the old ones need room on the disk. In between the file holds new and old bytes; an
// end asked for then waits until the new ones stand alone.
void writeInPlace(const std::string& target, std::string_view content) {
    FileDescriptor handle(::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (handle.fd < 0) console::raiseFailure(fileFailure(FileStep::creating, errno));
    {
        const console::HeldEndingSignals held;
        raiseAtWriteFailure(platform::writeAll(handle.fd, content));
        if (::ftruncate(handle.fd, static_cast<off_t>(content.size())) != 0)
            console::raiseFailure(fileFailure(FileStep::writing, errno));
    }
    if (::fsync(handle.fd) != 0 && errno != EINVAL)
        console::raiseFailure(fileFailure(FileStep::writing, errno));
    raiseAtWriteFailure(platform::closeDescriptor(handle));
}

// False when the directory refuses the new file or the owner could not be kept, with nothing
// changed on the disk.
bool replaceWhole(const std::string& target, std::string_view content, const struct stat* old) {
    platform::WholeFile file;
    const int error = platform::createWholeFile(file, target, platform::TemporaryName::unique, old);
    if (error != 0) {
        if (old != nullptr && refusedByTheDirectory(error)) return false;
        console::raiseFailure(fileFailure(FileStep::creating, error));
    }
    if (old != nullptr && !keepsOwner(file.file.fd, *old)) return false;
    raiseAtWriteFailure(platform::writeAll(file.file.fd, content));
    raiseAtWriteFailure(platform::placeWholeFile(file));
    return true;
}

} // namespace

void writeSettings(const Settings& settings) {
    const platform::WriteTarget target = platform::writeTargetOf(settingsFileName);
    if (target.error != 0) console::raiseFailure(fileFailure(FileStep::creating, target.error));
    struct stat old {};
    const bool exists = oldFile(target.path, old);

    std::string content;
    content.reserve(settings.modPath.size() + settings.playerPath.size() + 4);
    content.append(settings.modPath).append("\r\n").append(settings.playerPath).append("\r\n");
    if (!replaceWhole(target.path, content, exists ? &old : nullptr))
        writeInPlace(target.path, content);
}

} // namespace settings
