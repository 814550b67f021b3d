/*
 * Reads a module file whole into memory, or only probes its first bytes with libopenmpt to see
 * whether it may be a module. Both functions accept regular files up to moduleReadLimit only.
 * readModuleFile tells through the fields of its result why there are no bytes, while
 * startsAsModule answers every failure with false.
 */
#include "player/engine/module_file.h"

#include "index/index_entries.h"

#include "platform/file_system/file_descriptor.h"

#include <libopenmpt/libopenmpt.h>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace player {

// The caller has to look at error, regular and tooLarge before it uses the bytes: after a failed
// read, error is set but the bytes read until then are still there.
ModuleFile readModuleFile(const std::string& path) {
    ModuleFile file;
    // Looked at before it is opened: opening a socket fails (ENXIO) and a device could do
    // anything, while the user only needs to hear that it is not a file.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        file.error = errno;
        return file;
    }
    file.directory = S_ISDIR(info.st_mode);
    file.regular = S_ISREG(info.st_mode);
    if (!file.regular) return file;
    file.tooLarge = static_cast<std::uint64_t>(info.st_size) > moduleReadLimit;
    if (file.tooLarge) return file;
    // Non-blocking, so that a pipe put in the file's place since cannot hold vorn.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        file.error = errno;
        return file;
    }
    // The path may lead to another file than the one looked at above, so the open descriptor is
    // asked again. The stamp is taken from it too, and so belongs to the file that is read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        file.regular = false;
    } else {
        file.stamp = song_index::stampOf(info);
        file.bytes.reserve(static_cast<std::size_t>(info.st_size));
        char buffer[65536];
        // The size is only a hint for reserve; reading goes on to the file's end, and the limit
        // also stops a file that has grown since.
        while (file.bytes.size() < moduleReadLimit) {
            ssize_t count = ::read(fd, buffer, sizeof buffer);
            // A read broken off by a signal has lost nothing and is simply repeated.
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) file.error = errno;
            if (count <= 0) break;
            file.bytes.append(buffer, static_cast<std::size_t>(count));
        }
    }
    ::close(fd);
    return file;
}

bool startsAsModule(const std::string& path) {
    const platform::FileDescriptor file{
        ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    struct stat info {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > moduleReadLimit)
        return false;
    std::vector<char> head(openmpt_probe_file_header_get_recommended_size());
    const ssize_t count = ::pread(file.fd, head.data(), head.size(), 0);
    if (count < 0) return false;
    // The probe gets the full file size beside the first bytes, as the head alone does not show
    // how long the file is. The library's log and error callbacks are the silent ones, so a file
    // that is no module prints nothing.
    const int probed = openmpt_probe_file_header(
        OPENMPT_PROBE_FILE_HEADER_FLAGS_DEFAULT, head.data(), static_cast<std::size_t>(count),
        static_cast<std::uint64_t>(info.st_size), openmpt_log_func_silent, nullptr,
        openmpt_error_func_ignore, nullptr, nullptr, nullptr);
    return probed == OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS ||
           probed == OPENMPT_PROBE_FILE_HEADER_RESULT_WANTMOREDATA;
}

} // namespace player
