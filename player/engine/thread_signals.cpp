/*
 * Blocks the signals of signalsFromOutside for the calling thread only; SIG_BLOCK adds them to
 * what the thread already blocks.
 */
#include "player/engine/thread_signals.h"

#include "platform/terminal/terminal_signals.h"

#include <csignal>
#include <pthread.h>

namespace player {

void leaveSignalsToMainThread() {
    sigset_t processSignals;
    sigemptyset(&processSignals);
    for (const int signal : platform::signalsFromOutside)
        sigaddset(&processSignals, signal);
    pthread_sigmask(SIG_BLOCK, &processSignals, nullptr);
}

} // namespace player
