// Writing "vornload.cfg" so that a failure never costs the user the settings already there:
// the content goes to a new file beside it, is synced, and only then renamed over the old one.
// Where that cannot be done (a directory the user may not add to, or an old file of someone
// else's that the new one could not take the owner of, as in a shared or sticky folder), the
// old file is written over in place, as the user's right to write it allows.

#include "settings/file_failure.h"
#include "settings/file_handle.h"
#include "settings/settings.h"
#include "console/program_end.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace settings {

namespace {

constexpr int attemptsAtANewName = 100;

// What the new content replaces: the file a symbolic link of that name leads to, as writing
// through the link would; the name itself otherwise, a dangling link included.
std::string targetPath() {
    struct stat status {};
    if (::lstat(settingsFileName, &status) == 0 && S_ISLNK(status.st_mode)) {
        if (char* resolved = ::realpath(settingsFileName, nullptr)) {
            std::string path(resolved);
            std::free(resolved);
            return path;
        }
    }
    return settingsFileName;
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The old file must be one that the user may write. Root passes every access check, so a
// file whose owner has no write bit counts as read-only for everyone: marking the file
// read-only protects the settings from root too.
void checkOldFile(const std::string& target, struct stat& old, bool& exists) {
    exists = false;
    if (::stat(target.c_str(), &old) != 0) {
        if (errno == ENOENT) return;
        console::raiseFailure(fileFailure(FileStep::creating, errno));
    }
    exists = true;
    if (!S_ISREG(old.st_mode)) console::raiseFailure(console::accessError); // a directory, a device
    if (::access(target.c_str(), W_OK) != 0)
        console::raiseFailure(fileFailure(FileStep::creating, errno));
    if ((old.st_mode & S_IWUSR) == 0) console::raiseFailure(console::accessError);
}

// The new file beside the old one; it is removed again unless it took the old one's place,
// by a signal that ends the program too.
struct NewFile {
    std::string path;
    FileHandle handle{-1};
    bool placed = false;

    NewFile() = default;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile() {
        console::removeAtSignalEnd(nullptr);
        if (!placed && !path.empty()) ::unlink(path.c_str());
    }
};

// The directory's refusal of a new entry, which writing in place can get round.
bool refusedByTheDirectory(int error) {
    return error == EACCES || error == EPERM;
}

// False when the directory refuses the new file and an old file could be written instead.
bool createNewFile(const std::string& target, bool oldFileExists, NewFile& file) {
    const std::string stem = target + "." + std::to_string(::getpid()) + "-";
    for (int attempt = 0;; ++attempt) {
        const std::string path = stem + std::to_string(attempt) + ".new";
        // The file is known to the signal handlers before an end can come.
        const console::HeldEndingSignals held;
        // 0666 lets the umask give a new settings file the ordinary permission bits.
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) {
            file.path = path;
            file.handle.fd = fd;
            console::removeAtSignalEnd(file.path.c_str());
            return true;
        }
        if (errno == EINTR || (errno == EEXIST && attempt < attemptsAtANewName)) continue;
        if (oldFileExists && refusedByTheDirectory(errno)) return false;
        console::raiseFailure(fileFailure(FileStep::creating, errno));
    }
}

// False when the new file cannot belong to the old one's owner and group (a file the user
// may write but does not own): replacing it would take it from them.
bool keepOwnerAndBits(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) return false;
    [[maybe_unused]] const int bitsKept = ::fchmod(fd, old.st_mode & 07777);
    return true;
}

// Unlike the terminal's writes, which give up quietly, a settings file cut short must never
// pass for a written one: every refusal is raised.
void writeAllOrRaise(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            console::raiseFailure(fileFailure(FileStep::writing, errno));
        }
        if (count == 0) console::raiseFailure(console::diskFull);
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

// Every byte and the file's size are on the disk, not only in the system's cache, before the
// old settings are given up or the write is reported done. A file system that cannot sync
// says EINVAL; a write error it kept back then shows at the close.
void syncAndClose(FileHandle& handle) {
    if (::fsync(handle.fd) != 0 && errno != EINVAL)
        console::raiseFailure(fileFailure(FileStep::writing, errno));
    const int closed = ::close(handle.fd);
    handle.fd = -1;
    if (closed != 0 && errno != EINTR) console::raiseFailure(fileFailure(FileStep::writing, errno));
}

// Overwrites the old bytes before cutting off the rest, so that only new settings longer
// than the old ones need room on the disk. In between the file holds new and old bytes; an
// end asked for then waits until the new ones stand alone.
void writeInPlace(const std::string& target, std::string_view content) {
    FileHandle handle(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (handle.fd < 0) console::raiseFailure(fileFailure(FileStep::creating, errno));
    {
        const console::HeldEndingSignals held;
        writeAllOrRaise(handle.fd, content);
        if (::ftruncate(handle.fd, static_cast<off_t>(content.size())) != 0)
            console::raiseFailure(fileFailure(FileStep::writing, errno));
    }
    syncAndClose(handle);
}

// Makes the rename itself survive a crash; the settings are in place either way, so a
// directory that cannot be synced is no failure.
void syncDirectory(const std::string& directory) {
    FileHandle handle(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.fd < 0) return;
    [[maybe_unused]] const int synced = ::fsync(handle.fd);
}

// False when the directory refuses the new file or the owner could not be kept, with nothing
// changed on the disk.
bool replaceWhole(const std::string& target, std::string_view content, const struct stat* old) {
    NewFile file;
    if (!createNewFile(target, old != nullptr, file)) return false;
    if (old != nullptr && !keepOwnerAndBits(file.handle.fd, *old)) return false;
    writeAllOrRaise(file.handle.fd, content);
    syncAndClose(file.handle);
    if (::rename(file.path.c_str(), target.c_str()) != 0)
        console::raiseFailure(fileFailure(FileStep::writing, errno));
    file.placed = true;
    console::removeAtSignalEnd(nullptr);
    syncDirectory(directoryOf(target));
    return true;
}

} // namespace

void writeSettings(const Settings& settings) {
    const std::string target = targetPath();
    struct stat old {};
    bool exists = false;
    checkOldFile(target, old, exists);

    std::string content;
    content.reserve(settings.modPath.size() + settings.playerPath.size() + 4);
    content.append(settings.modPath).append("\r\n").append(settings.playerPath).append("\r\n");
    if (!replaceWhole(target, content, exists ? &old : nullptr)) writeInPlace(target, content);
}

} // namespace settings
