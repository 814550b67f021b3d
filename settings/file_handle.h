#pragma once
// An open file descriptor that is closed on every way out, a raised failure included.

#include <unistd.h>

namespace settings {

struct FileHandle {
    int fd = -1;

    explicit FileHandle(int descriptor) : fd(descriptor) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace settings
