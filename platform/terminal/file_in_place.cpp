/*
 * Creates a temporary file exclusively and later moves it over its target, reporting failures as
 * errno values.
 */
#include "platform/terminal/file_in_place.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace platform {

int openNewTemporary(const char* path) {
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
}

int renameIntoPlace(int fd, const char* temporary, const char* target) {
    // errno is saved here because close may overwrite it; the descriptor is closed even after a
    // failed sync.
    const int synced = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    const int closed = ::close(fd) == 0 ? 0 : errno;
    if (synced != 0) return synced;
    if (closed != 0) return closed;
    return ::rename(temporary, target) == 0 ? 0 : errno;
}

} // namespace platform
