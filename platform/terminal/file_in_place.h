#pragma once
// The two steps of writing a file whole that a signal's handler takes too, so made of system
// calls alone: a temporary made afresh beside the target, and, once written, the temporary
// synced and renamed over the target. The rest of the way (the target behind its links, the
// old file's permissions, the folder synced) is platform/file_system/whole_file.h's.

namespace platform {

// A new file at path, never one already there (a planted name or link makes it fail with
// EEXIST): its descriptor, or -1 with errno set.
int openNewTemporary(const char* path);

// Every byte and the size on the disk before the old file is given up, then temporary renamed
// over target: 0, or the errno of the step that failed. fd is closed in every case. A file
// system that cannot sync says EINVAL; a write error it kept back then shows at the close.
int renameIntoPlace(int fd, const char* temporary, const char* target);

} // namespace platform
