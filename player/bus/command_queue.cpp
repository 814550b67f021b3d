/*
 * Carries commands between threads: the lock guards the deque, and a wake descriptor tells the
 * reader to look.
 */
#include "player/bus/bus_command.h"

#include "player/engine/wake_fd.h"

#include <unistd.h>

namespace player {

BusCommandQueue::BusCommandQueue() : wakeFd(openWakeFd()) {}

BusCommandQueue::BusCommandQueue(int alsoWake) : BusCommandQueue() {
    alsoWakeFd = alsoWake;
}

BusCommandQueue::~BusCommandQueue() {
    // alsoWakeFd was only lent to the queue, so it stays open.
    if (wakeFd >= 0) ::close(wakeFd);
}

void pushBusCommand(BusCommandQueue& queue, BusCommand command) {
    {
        const std::lock_guard held(queue.lock);
        queue.commands.push_back(std::move(command));
    }
    // Sent after the command is queued, so no wake runs ahead of its command.
    sendWake(queue.wakeFd);
    sendWake(queue.alsoWakeFd);
}

std::vector<BusCommand> takeBusCommands(BusCommandQueue& queue) {
    // Quieted before the queue is read: a command pushed in between costs at worst a spare wake,
    // while the other order could swallow the wake of a command still waiting.
    takeWakes(queue.wakeFd);
    const std::lock_guard held(queue.lock);
    std::vector<BusCommand> taken(std::make_move_iterator(queue.commands.begin()),
                                  std::make_move_iterator(queue.commands.end()));
    queue.commands.clear();
    return taken;
}

} // namespace player
