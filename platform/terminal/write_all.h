#pragma once
// Writing every byte to a descriptor: the one write loop of the programs, for the terminal,
// standard output and the files they write.

#include <string_view>

namespace platform {

// Writes all of bytes, going on after a signal: 0 once every byte is written, else the errno
// of the write that failed (ENOSPC for a file that takes nothing more). Only write() is
// called, so a signal handler may use it.
int writeAll(int fd, std::string_view bytes);

// The same for writes that give up quietly where nothing more can be written (a hung-up
// terminal, a closed pipe).
inline void writeAllBestEffort(int fd, std::string_view bytes) {
    [[maybe_unused]] const int error = writeAll(fd, bytes);
}

} // namespace platform
