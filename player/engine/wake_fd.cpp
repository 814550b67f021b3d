/*
 * Wakes add up in the eventfd's counter and one read sets it back to zero, so several sent before
 * the waiting thread looks count as one.
 */
#include "player/engine/wake_fd.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace player {

int openWakeFd() {
    return ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

void sendWake(int fd) {
    if (fd < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
}

void takeWakes(int fd) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(fd, &count, sizeof count);
}

} // namespace player
