#include "player/engine/thread_signals.h"

#include <csignal>
#include <initializer_list>
#include <pthread.h>

namespace player {

void leaveSignalsToMainThread() {
    sigset_t processSignals;
    sigemptyset(&processSignals);
    for (const int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGTSTP, SIGCONT, SIGWINCH})
        sigaddset(&processSignals, signal);
    pthread_sigmask(SIG_BLOCK, &processSignals, nullptr);
}

} // namespace player
