/*
 * Passes what readdir returns to the selection until it gives null, then returns the named entries
 * with the stream still open.
 */
#include "platform/host_directory.h"

namespace platform {

std::optional<ListedDirectory> listDirectory(const std::string& hostPath,
                                             NameSelection& selection) {
    DirectoryStream stream(opendir(hostPath.c_str()));
    if (stream.handle == nullptr) return std::nullopt;
    for (;;) {
        const dirent* entry = readdir(stream.handle);
        if (entry == nullptr) break;
        // The next readdir may overwrite the entry, so its name is handed on first.
        addHostName(selection, entry->d_name, entry->d_type);
    }
    return ListedDirectory{std::move(stream), namedEntries(selection)};
}

int directoryFd(const ListedDirectory& listed) {
    return dirfd(listed.stream.handle);
}

} // namespace platform
