#pragma once
// Writing a file whole: the new content goes to a temporary file in the target's own folder,
// created afresh (never opened through a name someone else put there), is written fully and
// synced, and only then renamed over the target. A failure at any step leaves the target as
// it was and removes the temporary, an end by a signal included.
//
// A symbolic link at the target is followed only where the kernel's protected-symlink rule
// would follow it: in a folder that is not both sticky and world-writable, or when the link
// belongs to the user or to the folder's owner. Another user's link in a shared folder such
// as /tmp is refused, whatever the system's own setting.

#include "platform/file_system/file_descriptor.h"

#include <string>
#include <string_view>
#include <sys/stat.h>

namespace platform {

// The file that writing to a path replaces.
struct WriteTarget {
    std::string path;         // at the end of the links followed; a dangling link's own name
    bool linkRefused = false; // a link on the way that the rule above does not follow
    int error = 0;            // errno of a step that failed; EACCES when linkRefused
};

WriteTarget writeTargetOf(const std::string& path);

// 0 when the user may replace the existing file old at target, else EACCES (or the errno of
// the check). Root passes every access check, so a file whose owner has no write bit counts
// as read-only for everyone: marking a file read-only protects it from root too.
int replaceableFile(const std::string& target, const struct stat& old);

enum class TemporaryName {
    unique, // "TARGET.<process id>-<n>.new", the first such name that is free
    part,   // "TARGET.part", which a run ended without cleaning up (SIGKILL) may have left:
            // that name is removed first, never written through
};

// "TARGET.part": the temporary of TemporaryName::part.
std::string partFileOf(const std::string& target);

struct WholeFile {
    std::string target;    // what the temporary replaces once placed
    std::string temporary; // empty until created
    FileDescriptor file;   // the temporary, open for writing
    bool placed = false;

    WholeFile() = default;
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;
    ~WholeFile(); // removes the temporary unless it was placed
};

// Creates the temporary for target (a WriteTarget's path), with O_EXCL. old is the file it
// will replace, or nullptr for none: the temporary takes its permission bits, and a file the
// user may not replace (replaceableFile) is refused. A new file gets 0666 less the umask.
// 0, or the errno of the step that failed.
int createWholeFile(WholeFile& file, const std::string& target, TemporaryName name,
                    const struct stat* old);

// Syncs and closes the temporary, renames it over the target and syncs the folder: 0, or the
// errno of the step that failed, the target then as it was.
int placeWholeFile(WholeFile& file);

// A file written whole in one go: the target's links followed as above, the file at their
// end replaced with content. 0, or the errno of the step that failed.
int writeWholeFile(const std::string& path, std::string_view content);

// The file that a signal ending the program writes whole, should one come: content at path
// (its links followed now, as above), replacing an earlier call's; an empty path for none.
// Called from one thread only; once such a signal's handler has begun, nothing changes.
void writeWholeFileAtSignalEnd(const std::string& path, std::string_view content);

} // namespace platform
