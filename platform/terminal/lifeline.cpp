#include "platform/terminal/lifeline.h"

#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

constexpr std::string_view variable = "VORN_LIFELINE=";

int lifelineOfEnvironment() {
    const char* text = std::getenv("VORN_LIFELINE");
    if (text == nullptr) return -1;
    const std::string_view digits = text;
    int fd = -1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
    struct stat info {};
    // A number that names no pipe (a wrapper that closed it, or reused the number for a file
    // of its own) is no lifeline.
    if (error != std::errc{} || end != digits.data() + digits.size() || fd < 0 ||
        ::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode))
        return -1;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

} // namespace

int inheritedLifeline() {
    static const int fd = lifelineOfEnvironment();
    return fd;
}

ChildLifeline::ChildLifeline() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    readEnd = ends[0];
    writeEnd = ends[1];
    // Only the read end goes to the child; the write end stays here alone.
    ::fcntl(readEnd, F_SETFD, 0);
    environment = std::string(variable) + std::to_string(readEnd);
}

ChildLifeline::~ChildLifeline() {
    handOver(*this);
    if (writeEnd >= 0) ::close(writeEnd);
}

std::vector<std::string> childEnvironment(const ChildLifeline& lifeline) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!std::string_view(*entry).starts_with(variable)) environment.emplace_back(*entry);
    if (!lifeline.environment.empty()) environment.push_back(lifeline.environment);
    return environment;
}

void handOver(ChildLifeline& lifeline) {
    if (lifeline.readEnd >= 0) ::close(lifeline.readEnd);
    lifeline.readEnd = -1;
}

} // namespace platform
