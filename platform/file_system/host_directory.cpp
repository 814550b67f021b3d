/*
 * Wraps opendir, readdir and closedir in a move-only owner and feeds each entry read into a name
 * selection.
 */
#include "platform/file_system/host_directory.h"

#include <utility>

namespace platform {

DirectoryStream::DirectoryStream(DirectoryStream&& other) noexcept
    : handle(std::exchange(other.handle, nullptr)) {}

DirectoryStream& DirectoryStream::operator=(DirectoryStream&& other) noexcept {
    // Without this test a self-move would close the handle and then keep it.
    if (this != &other) {
        if (handle != nullptr) closedir(handle);
        handle = std::exchange(other.handle, nullptr);
    }
    return *this;
}

DirectoryStream::~DirectoryStream() {
    if (handle != nullptr) closedir(handle);
}

std::optional<DirectoryStream> readDirectory(const std::string& hostPath,
                                             NameSelection& selection) {
    DirectoryStream stream(opendir(hostPath.c_str()));
    if (stream.handle == nullptr) return std::nullopt;
    while (const dirent* entry = readdir(stream.handle))
        addHostName(selection, entry->d_name, entry->d_type);
    // Only after the last entry: numbering needs the whole set, and a named selection takes no
    // more names.
    nameEntries(selection);
    return stream;
}

// The descriptor belongs to the stream and ends with it, so callers must not close it.
int directoryFd(const DirectoryStream& stream) {
    return dirfd(stream.handle);
}

} // namespace platform
