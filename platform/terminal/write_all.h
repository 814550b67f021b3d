#pragma once
// Writing every byte to a descriptor, for the terminal and standard output.

#include <cstddef>
#include <string_view>

namespace platform {

// How long writeAllBestEffort waits for a descriptor in non-blocking mode (the terminal) to
// take more: a terminal that reads nothing for this long is not waited for.
inline constexpr int writeAllLimitMs = 2000;

// Writes all of bytes, going on after a signal; stops early where nothing more can be written
// (a hung-up terminal, a closed pipe, a non-blocking descriptor that took nothing within
// writeAllLimitMs). Only write(), poll() and clock_gettime() are called, so a signal handler
// may use it.
void writeAllBestEffort(int fd, std::string_view bytes);

// Writes what the descriptor takes now, without waiting; returns how many bytes went out
// (all of them, or fewer where a non-blocking descriptor is full or gone).
std::size_t writeWithoutWaiting(int fd, std::string_view bytes);

} // namespace platform
