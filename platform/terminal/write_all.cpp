/*
 * Two loops over write(): the first waits for a full non-blocking descriptor until a deadline and
 * returns an error number, the second stops at the first refusal and returns a byte count.
 */
#include "platform/terminal/write_all.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

std::int64_t monotonicMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

} // namespace

int writeAll(int fd, std::string_view bytes) {
    // One deadline covers the whole call: after 1500 ms have gone by, a later wait gets at most
    // 500.
    const std::int64_t deadline = monotonicMs() + writeAllLimitMs;
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EAGAIN) {
            const std::int64_t left = deadline - monotonicMs();
            pollfd room{fd, POLLOUT, 0};
            // A poll that fails or reports a hang-up leads back to write(), which gives the actual
            // error.
            if (left <= 0 || ::poll(&room, 1, static_cast<int>(left)) == 0) return EAGAIN;
            continue;
        }
        if (written < 0) return errno;
        // Without this, a write that takes nothing would be tried again forever.
        if (written == 0) return ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

std::size_t writeWithoutWaiting(int fd, std::string_view bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + sent, bytes.size() - sent);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        sent += static_cast<std::size_t>(written);
    }
    return sent;
}

} // namespace platform
