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
constexpr std::string_view answerVariable = "VORN_ANSWER=";

// The pipe end named in an environment variable; -1 for none.
int pipeOfEnvironment(const char* name) {
    const char* text = std::getenv(name);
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

// Made non-blocking by the parent: a full pipe never holds the child.
int inheritedAnswer() {
    static const int fd = pipeOfEnvironment("VORN_ANSWER");
    return fd;
}

} // namespace

int inheritedLifeline() {
    static const int fd = pipeOfEnvironment("VORN_LIFELINE");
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
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    answerReadEnd = ends[0];
    answerWriteEnd = ends[1];
    ::fcntl(answerWriteEnd, F_SETFD, 0);
    answerEnvironment = std::string(answerVariable) + std::to_string(answerWriteEnd);
}

ChildLifeline::~ChildLifeline() {
    handOver(*this);
    if (writeEnd >= 0) ::close(writeEnd);
    if (answerReadEnd >= 0) ::close(answerReadEnd);
}

std::vector<std::string> childEnvironment(const ChildLifeline& lifeline) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!std::string_view(*entry).starts_with(variable) &&
            !std::string_view(*entry).starts_with(answerVariable))
            environment.emplace_back(*entry);
    if (!lifeline.environment.empty()) environment.push_back(lifeline.environment);
    if (!lifeline.answerEnvironment.empty()) environment.push_back(lifeline.answerEnvironment);
    return environment;
}

void handOver(ChildLifeline& lifeline) {
    if (lifeline.readEnd >= 0) ::close(lifeline.readEnd);
    lifeline.readEnd = -1;
    if (lifeline.answerWriteEnd >= 0) ::close(lifeline.answerWriteEnd);
    lifeline.answerWriteEnd = -1;
}

std::string childAnswer(ChildLifeline& lifeline) {
    std::string bytes;
    char buffer[512];
    ssize_t count = 0;
    // Bounded: a child that went on writing has said enough.
    while (lifeline.answerReadEnd >= 0 && bytes.size() < 4096 &&
           (count = ::read(lifeline.answerReadEnd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(count));
    if (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
    return bytes.substr(bytes.rfind('\n') + 1);
}

bool answerPipeInherited() {
    return inheritedAnswer() >= 0;
}

void answerParent(std::string_view text) {
    const int fd = inheritedAnswer();
    if (fd < 0) return;
    const std::string line = std::string(text) + "\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
}

} // namespace platform
