#include "player/files/wave_target.h"

#include "console/program_end.h"
#include "player/display_text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace player {

namespace {

// A link is followed, so that the file it names is replaced and the link stays a link.
std::string finalPathOf(const std::string& path) {
    char resolved[PATH_MAX];
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) &&
        ::realpath(path.c_str(), resolved) != nullptr)
        return resolved;
    return path;
}

std::string partPathOf(const std::string& finalPath) {
    return finalPath + ".part";
}

bool sameFile(const std::string& path, const struct stat& other) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && info.st_dev == other.st_dev &&
           info.st_ino == other.st_ino;
}

TargetOpen openStandardOutput(WaveTarget& target, int& error) {
    target.fd = STDOUT_FILENO;
    target.ownsFd = false;
    const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
    struct stat info {};
    if (flags < 0 || ::fstat(STDOUT_FILENO, &info) != 0) {
        error = errno;
        return TargetOpen::failed;
    }
    // A regular file opened for appending cannot have its header written in place.
    const off_t at = S_ISREG(info.st_mode) && (flags & O_APPEND) == 0
                         ? ::lseek(STDOUT_FILENO, 0, SEEK_CUR)
                         : -1;
    target.stream = at < 0;
    target.headerAt = at < 0 ? 0 : at;
    if (target.stream && (flags & O_NONBLOCK) == 0) {
        target.restoredFlags = flags;
        ::fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
    }
    return TargetOpen::open;
}

// A FIFO without a reader would hold open() until one comes: opened without waiting, and
// tried again by the caller.
TargetOpen openStream(WaveTarget& target, const std::string& path, int& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = errno;
        return errno == ENXIO ? TargetOpen::waitingForReader : TargetOpen::failed;
    }
    target.fd = fd;
    target.stream = true;
    return TargetOpen::open;
}

TargetOpen openPartFile(WaveTarget& target, const struct stat* old, int& error) {
    const std::string partPath = partPathOf(target.finalPath);
    // The part file is known to the signal handlers before an end can come; one left by an
    // end that no handler sees (SIGKILL) is replaced.
    const console::HeldEndingSignals held;
    if (::unlink(partPath.c_str()) != 0 && errno != ENOENT) {
        error = errno;
        return TargetOpen::failed;
    }
    // 0666 lets the umask give a new file the ordinary permission bits.
    const int fd = ::open(partPath.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        error = errno;
        return TargetOpen::failed;
    }
    target.fd = fd;
    target.partPath = partPath;
    console::removeAtSignalEnd(target.partPath.c_str());
    // The file replaced keeps its permissions.
    if (old) {
        [[maybe_unused]] const int kept = ::fchmod(fd, old->st_mode & 07777);
    }
    return TargetOpen::open;
}

} // namespace

WaveTarget::~WaveTarget() {
    if (restoredFlags >= 0) ::fcntl(fd, F_SETFL, restoredFlags);
    if (fd >= 0 && ownsFd) ::close(fd);
    if (!partPath.empty() && !placed) {
        ::unlink(partPath.c_str());
        console::removeAtSignalEnd(nullptr);
    }
}

std::string waveTargetRefusal(const std::string& path, const std::string& modulePath) {
    if (path == standardOutputName)
        return ::isatty(STDOUT_FILENO)
                   ? "vorn: --output - writes the WAV file to standard output, a terminal here.\n"
                     "What to do: send it into a program or a file, for example:\n"
                     "vorn --output - SONG.MOD | aplay\n"
                   : "";
    struct stat module {};
    if (::stat(modulePath.c_str(), &module) != 0) return "";
    const std::string finalPath = finalPathOf(path);
    if (!sameFile(finalPath, module) && !sameFile(partPathOf(finalPath), module)) return "";
    return "vorn: the WAV file " + displayHostText(path) + " is the module being played.\n" +
           "What to do: name a new file for the WAV, such as song.wav.\n";
}

TargetOpen openWaveTarget(WaveTarget& target, const std::string& path, int& error) {
    if (path == standardOutputName) return openStandardOutput(target, error);
    target.finalPath = finalPathOf(path);
    struct stat old {};
    if (::stat(target.finalPath.c_str(), &old) != 0) {
        if (errno != ENOENT) {
            error = errno;
            return TargetOpen::failed;
        }
        return openPartFile(target, nullptr, error);
    }
    if (S_ISDIR(old.st_mode)) {
        error = EISDIR;
        return TargetOpen::failed;
    }
    if (!S_ISREG(old.st_mode)) return openStream(target, target.finalPath, error);
    // A file the user may not write is not replaced behind their back by the rename.
    if (::access(target.finalPath.c_str(), W_OK) != 0) {
        error = errno;
        return TargetOpen::failed;
    }
    return openPartFile(target, &old, error);
}

bool placeWaveTarget(WaveTarget& target, int& error) {
    if (target.partPath.empty()) return true;
    // Synced first, so that a crash after the rename cannot leave an empty file in its place.
    int failure = ::fsync(target.fd) == 0 || errno == EINVAL ? 0 : errno;
    if (::close(target.fd) != 0 && failure == 0) failure = errno;
    target.fd = -1;
    if (failure == 0 && ::rename(target.partPath.c_str(), target.finalPath.c_str()) != 0)
        failure = errno;
    if (failure != 0) {
        error = failure;
        return false;
    }
    target.placed = true;
    console::removeAtSignalEnd(nullptr);
    return true;
}

} // namespace player
