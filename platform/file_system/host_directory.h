#pragma once
// Reading host directories for the DOS view: the one place that opens and reads them. What
// the names become is platform/file_system/name_selection.h's; this file only brings them in.

#include "platform/file_system/name_selection.h"

#include <dirent.h>
#include <optional>
#include <string>

namespace platform {

// An open host directory, closed on destruction; descriptors of its entries' lookups are
// relative to it.
struct DirectoryStream {
    DIR* handle = nullptr;
    DirectoryStream() = default;
    explicit DirectoryStream(DIR* opened) : handle(opened) {}
    DirectoryStream(DirectoryStream&& other) noexcept;
    DirectoryStream& operator=(DirectoryStream&& other) noexcept;
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;
    ~DirectoryStream();
};

// Reads every entry of the directory into the selection and names them, the directory left
// open. Nothing when hostPath names no directory that can be opened. A read error, for
// example in a directory removed while it is read, ends the reading early.
std::optional<DirectoryStream> readDirectory(const std::string& hostPath,
                                             NameSelection& selection);

int directoryFd(const DirectoryStream& stream);

} // namespace platform
