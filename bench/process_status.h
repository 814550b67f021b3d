#pragma once
// What the kernel tells of a process in /proc/<pid>/status, for the benchmarks' memory figures.

#include <fstream>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace bench {

// One field of the status (VmHWM:, VmRSS:), in KiB; -1 when it is not there.
inline long statusKiB(pid_t pid, std::string_view field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field)) return std::stol(line.substr(field.size()));
    return -1;
}

} // namespace bench
