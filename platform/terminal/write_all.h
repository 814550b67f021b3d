#pragma once
// Writing every byte to a descriptor, for the terminal and standard output.

#include <string_view>

namespace platform {

// Writes all of bytes, going on after a signal; stops early where nothing more can be written
// (a hung-up terminal, a closed pipe). Only write() is called, so a signal handler may use it.
void writeAllBestEffort(int fd, std::string_view bytes);

} // namespace platform
