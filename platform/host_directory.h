#pragma once
// Reading host directories for the DOS view: the one place that opens and reads them. What
// the names become is platform/dos_names.h's; this file only brings them in.

#include "platform/dos_names.h"

#include <dirent.h>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// An open host directory, closed on destruction.
struct DirectoryStream {
    DIR* handle = nullptr;
    explicit DirectoryStream(DIR* opened) : handle(opened) {}
    DirectoryStream(DirectoryStream&& other) noexcept : handle(other.handle) {
        other.handle = nullptr;
    }
    DirectoryStream& operator=(DirectoryStream&&) = delete;
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;
    ~DirectoryStream() {
        if (handle != nullptr) closedir(handle);
    }
};

// One directory read for a name selection: the entries it takes, named and sorted by host
// name, and the directory still open so that their attributes can be looked up.
struct ListedDirectory {
    DirectoryStream stream;
    std::vector<NamedEntry> entries;
};

// Nothing when hostPath names no directory that can be opened. A read error, for example in
// a directory removed while it is read, ends the reading early.
std::optional<ListedDirectory> listDirectory(const std::string& hostPath,
                                             NameSelection& selection);

// The descriptor of the listed directory, for lookups relative to it.
int directoryFd(const ListedDirectory& listed);

} // namespace platform
