#include "config/file_failure.h"

#include <cerrno>

namespace config {

int fileFailure(FileStep step, int error) {
    switch (error) {
    case EIO:
        return deviceIoError;
    case ENOMEDIUM:
        return diskNotReady;
    case EMEDIUMTYPE:
        return diskMediaError;
    case ENODEV:
        return deviceUnavailable;
    case EROFS: // the write protection of the disk
        return permissionDenied;
    // Another program's share or lock on the file.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case ETXTBSY:
    case EBUSY:
        return permissionDenied;
    case EACCES:
    case EPERM:
        return accessError;
    default:
        break;
    }

    switch (step) {
    case FileStep::openForReading:
        return fileNotFound;
    case FileStep::reading:
        return accessError; // a directory of that name gives EISDIR here
    case FileStep::creating:
        // A directory that can take no new entry (no free inode) is a full disk to the user.
        if (error == ENOSPC || error == EDQUOT) return diskFull;
        return tooManyFiles;
    case FileStep::writing:
        if (error == ENOSPC || error == EDQUOT || error == EFBIG) return diskFull;
        return accessError;
    }
    return accessError;
}

} // namespace config
