/*
 * Hands commands from any thread to the one that takes them, through a locked deque and a
 * descriptor that wakes the taker.
 */
#include "player/engine/engine_command.h"

#include "player/engine/wake_fd.h"

#include <unistd.h>
#include <utility>

namespace player {

CommandQueue::CommandQueue() : wakeFd(openWakeFd()) {}

CommandQueue::~CommandQueue() {
    if (wakeFd >= 0) ::close(wakeFd);
}

void pushCommand(CommandQueue& queue, EngineCommand command) {
    {
        std::lock_guard held(queue.lock);
        queue.commands.push_back(command);
    }
    sendWake(queue.wakeFd);
}

std::deque<EngineCommand> takeCommands(CommandQueue& queue) {
    // Wakes are read away first: a command pushed after this leaves a wake of its own.
    takeWakes(queue.wakeFd);
    std::lock_guard held(queue.lock);
    return std::exchange(queue.commands, {});
}

} // namespace player
