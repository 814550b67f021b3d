/*
 * Lowers the calling thread alone: where SCHED_IDLE is refused, the nice value is set by thread
 * id, which Linux applies per thread.
 */
#include "player/engine/idle_priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace player {

namespace {

constexpr int lowestNice = 19;

} // namespace

void takeIdlePriority() {
    const sched_param idle{};
    if (::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &idle) != 0)
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), lowestNice);
}

} // namespace player
