#include "player/engine/engine_command.h"

#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

namespace player {

CommandQueue::CommandQueue() : wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

CommandQueue::~CommandQueue() {
    if (wakeFd >= 0) ::close(wakeFd);
}

void pushCommand(CommandQueue& queue, EngineCommand command) {
    {
        std::lock_guard held(queue.lock);
        queue.commands.push_back(command);
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(queue.wakeFd, &one, sizeof one);
}

std::deque<EngineCommand> takeCommands(CommandQueue& queue) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(queue.wakeFd, &count, sizeof count);
    std::lock_guard held(queue.lock);
    return std::exchange(queue.commands, {});
}

} // namespace player
