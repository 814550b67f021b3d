/*
 * Settles where the WAV goes and leaves one descriptor for it in WaveTarget::fd: standard output,
 * a FIFO or device opened without blocking, or a part file that later takes the target's place.
 * waveTargetRefusal only inspects paths and opens nothing. openWaveTarget picks the way by the
 * kind of file it finds and can be called again on the same target after waitingForReader.
 * placeWaveTarget comes last, once the WAV is complete. The fd is a plain copy or standard output,
 * so nothing here closes it directly.
 */
#include "player/files/wave_target.h"

#include "player/display_text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace player {

namespace {

// Device and inode together identify a file, so hard links, symbolic links and other spellings of
// a path compare equal. A path that stat cannot reach matches nothing.
bool sameFile(const std::string& path, const struct stat& other) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && info.st_dev == other.st_dev &&
           info.st_ino == other.st_ino;
}

TargetOpen openStandardOutput(WaveTarget& target, int& error) {
    target.fd = STDOUT_FILENO;
    const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
    struct stat info {};
    if (flags < 0 || ::fstat(STDOUT_FILENO, &info) != 0) {
        error = errno;
        return TargetOpen::failed;
    }
    // A regular file opened for appending cannot have its header written in place.
    const off_t at =
        S_ISREG(info.st_mode) && (flags & O_APPEND) == 0 ? ::lseek(STDOUT_FILENO, 0, SEEK_CUR) : -1;
    target.stream = at < 0;
    // The WAV may start behind output already there: with the file offset at 100, the header
    // belongs at byte 100, not 0.
    target.headerAt = at < 0 ? 0 : at;
    // Status flags belong to the open file, which other processes may share, so the old ones are
    // kept for the destructor. With O_NONBLOCK already set, nothing changes and restoredFlags
    // stays -1.
    if (target.stream && (flags & O_NONBLOCK) == 0) {
        target.restoredFlags = flags;
        ::fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
    }
    return TargetOpen::open;
}

// A FIFO without a reader would hold open() until one comes: opened without waiting, and
// tried again by the caller.
TargetOpen openStream(WaveTarget& target, const std::string& path, int& error) {
    target.device.fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (target.device.fd < 0) {
        error = errno;
        return errno == ENXIO ? TargetOpen::waitingForReader : TargetOpen::failed;
    }
    target.fd = target.device.fd;
    target.stream = true;
    return TargetOpen::open;
}

TargetOpen openPartFile(WaveTarget& target, const std::string& finalPath, const struct stat* old,
                        int& error) {
    error = platform::createWholeFile(target.file, finalPath, platform::TemporaryName::part, old);
    if (error != 0) return TargetOpen::failed;
    target.fd = target.file.file.fd;
    return TargetOpen::open;
}

} // namespace

WaveTarget::~WaveTarget() {
    // Only openStandardOutput sets restoredFlags, so fd is standard output here.
    if (restoredFlags >= 0) ::fcntl(fd, F_SETFL, restoredFlags);
}

std::string waveTargetRefusal(const std::string& path, const std::string& modulePath) {
    if (path == standardOutputName)
        return ::isatty(STDOUT_FILENO)
                   ? "vorn: --output - writes the WAV file to standard output, a terminal here.\n"
                     "What to do: send it into a program or a file, for example:\n"
                     "vorn --output - SONG.MOD | aplay\n"
                   : "";
    const platform::WriteTarget target = platform::writeTargetOf(path);
    if (target.linkRefused)
        return "vorn: the WAV file " + displayHostText(path) +
               " is a link another user made in a shared folder; vorn does not write through it.\n"
               "What to do: name a file of your own for the WAV, such as ~/song.wav.\n";
    struct stat module {};
    if (::stat(modulePath.c_str(), &module) != 0) return "";
    // The part file's name is compared too, as rendering writes there first: for song.wav, a
    // module named song.wav.part is refused as well.
    if (!sameFile(target.path, module) && !sameFile(platform::partFileOf(target.path), module))
        return "";
    return "vorn: the WAV file " + displayHostText(path) + " is the module being played.\n" +
           "What to do: name a new file for the WAV, such as song.wav.\n";
}

TargetOpen openWaveTarget(WaveTarget& target, const std::string& path, int& error) {
    if (path == standardOutputName) return openStandardOutput(target, error);
    const platform::WriteTarget resolved = platform::writeTargetOf(path);
    if (resolved.error != 0) {
        error = resolved.error;
        return TargetOpen::failed;
    }
    struct stat old {};
    if (::stat(resolved.path.c_str(), &old) != 0) {
        // A missing target is the usual case of a new file; another errno, such as EACCES, ends
        // the attempt.
        if (errno != ENOENT) {
            error = errno;
            return TargetOpen::failed;
        }
        return openPartFile(target, resolved.path, nullptr, error);
    }
    if (S_ISDIR(old.st_mode)) {
        error = EISDIR;
        return TargetOpen::failed;
    }
    if (!S_ISREG(old.st_mode)) return openStream(target, resolved.path, error);
    return openPartFile(target, resolved.path, &old, error);
}

bool placeWaveTarget(WaveTarget& target, int& error) {
    // Standard output, FIFOs and devices have no temporary file, so there is nothing to rename.
    if (target.file.temporary.empty()) return true;
    target.fd = -1;
    error = platform::placeWholeFile(target.file);
    return error == 0;
}

} // namespace player
