#pragma once
// Writing every byte to a descriptor: the one write loop of the programs, for the terminal,
// standard output and the files they write.

#include <cstddef>
#include <string_view>

namespace platform {

// How long a write waits for a descriptor in non-blocking mode (the terminal) to take more:
// a terminal that reads nothing for this long is not waited for.
inline constexpr int writeAllLimitMs = 2000;

// Writes all of bytes, going on after a signal: 0 once every byte is written, else the errno
// of the write that failed (ENOSPC for a file that takes nothing more, EAGAIN for a
// non-blocking descriptor that took nothing within writeAllLimitMs). Only write(), poll()
// and clock_gettime() are called, so a signal handler may use it.
int writeAll(int fd, std::string_view bytes);

// The same for writes that give up quietly where nothing more can be written (a hung-up
// terminal, a closed pipe).
inline void writeAllBestEffort(int fd, std::string_view bytes) {
    [[maybe_unused]] const int error = writeAll(fd, bytes);
}

// Writes what the descriptor takes now, without waiting; returns how many bytes went out
// (all of them, or fewer where a non-blocking descriptor is full or gone).
std::size_t writeWithoutWaiting(int fd, std::string_view bytes);

} // namespace platform
