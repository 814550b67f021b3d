#include "player/bus/bus_command.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace player {

BusCommandQueue::BusCommandQueue() : wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

BusCommandQueue::BusCommandQueue(int alsoWake) : BusCommandQueue() {
    alsoWakeFd = alsoWake;
}

BusCommandQueue::~BusCommandQueue() {
    if (wakeFd >= 0) ::close(wakeFd);
}

void pushBusCommand(BusCommandQueue& queue, BusCommand command) {
    {
        const std::lock_guard held(queue.lock);
        queue.commands.push_back(std::move(command));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(queue.wakeFd, &one, sizeof one);
    if (queue.alsoWakeFd >= 0)
        [[maybe_unused]] const ssize_t also = ::write(queue.alsoWakeFd, &one, sizeof one);
}

std::vector<BusCommand> takeBusCommands(BusCommandQueue& queue) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(queue.wakeFd, &count, sizeof count);
    const std::lock_guard held(queue.lock);
    std::vector<BusCommand> taken(std::make_move_iterator(queue.commands.begin()),
                                  std::make_move_iterator(queue.commands.end()));
    queue.commands.clear();
    return taken;
}

} // namespace player
