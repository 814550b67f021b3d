#include "settings/file_failure.h"

#include <cerrno>

namespace settings {

int fileFailure(FileStep step, int error) {
    switch (error) {
    case EIO:
        return console::deviceIoError;
    case ENOMEDIUM:
        return console::diskNotReady;
    case EMEDIUMTYPE:
        return console::diskMediaError;
    case ENODEV:
        return console::deviceUnavailable;
    case EROFS: // the write protection of the disk
        return console::permissionDenied;
    // Another program's share or lock on the file.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case ETXTBSY:
    case EBUSY:
        return console::permissionDenied;
    case EACCES:
    case EPERM:
        return console::accessError;
    default:
        break;
    }

    switch (step) {
    case FileStep::openForReading:
        return console::fileNotFound;
    case FileStep::reading:
        return console::accessError; // a directory of that name gives EISDIR here
    case FileStep::creating:
        // A directory that can take no new entry (no free inode) is a full disk to the user.
        if (error == ENOSPC || error == EDQUOT) return console::diskFull;
        return console::tooManyFiles;
    case FileStep::writing:
        if (error == ENOSPC || error == EDQUOT || error == EFBIG) return console::diskFull;
        return console::accessError;
    }
    return console::accessError;
}

} // namespace settings
