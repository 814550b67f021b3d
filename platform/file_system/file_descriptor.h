#pragma once
// An open file descriptor that is closed on every way out, a raised failure included.

#include <cerrno>
#include <unistd.h>

namespace platform {

struct FileDescriptor {
    int fd = -1;

    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : fd(descriptor) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Closes it now, for a file whose last write errors show only at the close: 0, or the errno.
// An interrupted close has still closed the descriptor on Linux, and is no failure.
inline int closeDescriptor(FileDescriptor& descriptor) {
    if (descriptor.fd < 0) return 0;
    const int closed = ::close(descriptor.fd);
    descriptor.fd = -1;
    return closed != 0 && errno != EINTR ? errno : 0;
}

} // namespace platform
