#include "platform/file_system/whole_file.h"

#include "platform/terminal/file_in_place.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/terminal/write_all.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// As many links as the kernel follows in one path.
constexpr int linksFollowed = 40;
constexpr int attemptsAtANewName = 100;

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The kernel's rule (fs.protected_symlinks) for following link, which lies in folder.
bool mayFollow(const struct stat& link, const struct stat& folder) {
    constexpr mode_t shared = S_ISVTX | S_IWOTH;
    return (folder.st_mode & shared) != shared || link.st_uid == ::geteuid() ||
           link.st_uid == folder.st_uid;
}

// The text of the link at path, joined to path's folder when it is relative. size is the
// length lstat gave, which some file systems give as 0.
int followedPath(const std::string& path, std::size_t size, std::string& next) {
    std::string text(std::max<std::size_t>(size, PATH_MAX) + 1, '\0');
    const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
    if (length < 0) return errno;
    // A link that grew since lstat beyond the room: read again by the caller's next round.
    if (static_cast<std::size_t>(length) == text.size()) return EAGAIN;
    text.resize(static_cast<std::size_t>(length));
    if (text.empty()) return ENOENT;
    if (text[0] == '/' || path.find('/') == std::string::npos)
        next = text;
    else
        next = folderOf(path) + "/" + text;
    return 0;
}

std::string temporaryName(const std::string& target, TemporaryName name, int attempt) {
    if (name == TemporaryName::part) return partFileOf(target);
    return target + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".new";
}

// The temporary is known to the signal handlers before an end can come.
int openTemporary(WholeFile& file, const std::string& target, TemporaryName name) {
    for (int attempt = 0;; ++attempt) {
        const std::string path = temporaryName(target, name, attempt);
        const HeldEndingSignals held;
        if (name == TemporaryName::part && ::unlink(path.c_str()) != 0 && errno != ENOENT)
            return errno;
        const int fd = openNewTemporary(path.c_str());
        if (fd >= 0) {
            file.target = target;
            file.temporary = path;
            file.file.fd = fd;
            watchSignals(); // a program without a terminal has installed no handlers yet
            setSignalRemovedFile(file.temporary.c_str());
            return 0;
        }
        if (errno == EINTR) continue;
        if (errno == EEXIST && name == TemporaryName::unique && attempt < attemptsAtANewName)
            continue;
        return errno;
    }
}

} // namespace

WriteTarget writeTargetOf(const std::string& path) {
    WriteTarget target{path};
    for (int followed = 0;; ++followed) {
        struct stat link {};
        if (::lstat(target.path.c_str(), &link) != 0) {
            if (errno != ENOENT) target.error = errno;
            return target;
        }
        if (!S_ISLNK(link.st_mode)) return target;
        struct stat folder {};
        if (::stat(folderOf(target.path).c_str(), &folder) != 0) {
            target.error = errno;
            return target;
        }
        if (!mayFollow(link, folder)) {
            target.linkRefused = true;
            target.error = EACCES;
            return target;
        }
        if (followed == linksFollowed) {
            target.error = ELOOP;
            return target;
        }
        std::string next;
        const int error = followedPath(target.path, static_cast<std::size_t>(link.st_size), next);
        if (error == EAGAIN) continue;
        if (error != 0) {
            target.error = error;
            return target;
        }
        // A dangling link is replaced itself, in the folder that holds it.
        struct stat end {};
        if (::lstat(next.c_str(), &end) != 0 && errno == ENOENT) return target;
        target.path = next;
    }
}

int replaceableFile(const std::string& target, const struct stat& old) {
    if (::access(target.c_str(), W_OK) != 0) return errno;
    return (old.st_mode & S_IWUSR) == 0 ? EACCES : 0;
}

std::string partFileOf(const std::string& target) {
    return target + ".part";
}

WholeFile::~WholeFile() {
    if (temporary.empty() || placed) return;
    setSignalRemovedFile(nullptr);
    ::unlink(temporary.c_str());
}

int createWholeFile(WholeFile& file, const std::string& target, TemporaryName name,
                    const struct stat* old) {
    if (old != nullptr)
        if (const int refused = replaceableFile(target, *old); refused != 0) return refused;
    if (const int error = openTemporary(file, target, name); error != 0) return error;
    if (old != nullptr) {
        [[maybe_unused]] const int kept = ::fchmod(file.file.fd, old->st_mode & 07777);
    }
    return 0;
}

int placeWholeFile(WholeFile& file) {
    if (const int error = renameIntoPlace(std::exchange(file.file.fd, -1), file.temporary.c_str(),
                                          file.target.c_str());
        error != 0)
        return error;
    file.placed = true;
    setSignalRemovedFile(nullptr);
    // The rename itself survives a crash once the folder is synced; the file is in place
    // either way, so a folder that cannot be synced is no failure.
    const FileDescriptor folder(
        ::open(folderOf(file.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd >= 0) {
        [[maybe_unused]] const int synced = ::fsync(folder.fd);
    }
    return 0;
}

int writeWholeFile(const std::string& path, std::string_view content) {
    const WriteTarget target = writeTargetOf(path);
    if (target.error != 0) return target.error;
    struct stat old {};
    const bool exists = ::stat(target.path.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return errno;
    WholeFile file;
    if (const int error =
            createWholeFile(file, target.path, TemporaryName::unique, exists ? &old : nullptr);
        error != 0)
        return error;
    if (const int error = writeAll(file.file.fd, content); error != 0) return error;
    return placeWholeFile(file);
}

namespace {

// Two of them: the signal's handler may be writing the one published while the next is made.
struct SignalEndFile {
    std::string target;
    std::string temporary;
    std::string content;
    SignalWrittenFile view;
};
SignalEndFile signalEndFiles[2];
int signalEndFileInUse = -1;

} // namespace

void writeWholeFileAtSignalEnd(const std::string& path, std::string_view content) {
    if (signalEndUnderway()) return;
    if (path.empty()) {
        setSignalWrittenFile(nullptr);
        signalEndFileInUse = -1;
        return;
    }
    // The links are followed once for a path: the calls that follow only change the content.
    static std::string followedFor;
    static WriteTarget target;
    if (path != followedFor) {
        target = writeTargetOf(path);
        followedFor = path;
    }
    if (target.linkRefused) return;
    watchSignals(); // a program without a terminal has installed no handlers yet
    SignalEndFile& file = signalEndFiles[signalEndFileInUse == 0 ? 1 : 0];
    file.target = target.path;
    // A name of this process's own: two programs ended by one hang-up (a session closing)
    // must not write into each other's temporary.
    file.temporary = target.path + "." + std::to_string(::getpid()) + ".end.new";
    file.content = content;
    file.view = {file.target.c_str(), file.temporary.c_str(), file.content.data(),
                 file.content.size()};
    setSignalWrittenFile(&file.view);
    signalEndFileInUse = signalEndFileInUse == 0 ? 1 : 0;
}

} // namespace platform
