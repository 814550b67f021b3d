#pragma once
// A figure of a running process from /proc/PID/status, such as its peak memory (VmHWM).

#include <fstream>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace bench {

// The field's value in KiB, -1 when it cannot be read.
inline long statusKiB(pid_t pid, std::string_view field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field)) return std::stol(line.substr(field.size()));
    return -1;
}

} // namespace bench
