#pragma once
// What a shell command writes to its standard output, read whole: for tests that ask a tool
// written elsewhere (playerctl, ffprobe) what it sees. The command brings its own timeout and
// redirections.

#include <array>
#include <cstdio>
#include <string>

namespace testing_support {

inline std::string commandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buffer{};
    while (const std::size_t count = std::fread(buffer.data(), 1, buffer.size(), pipe))
        out.append(buffer.data(), count);
    ::pclose(pipe);
    return out;
}

} // namespace testing_support
