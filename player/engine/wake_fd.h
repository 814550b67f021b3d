#pragma once
// The wake-ups between vorn's threads: an eventfd that one thread writes and another waits on
// in its poll(2), readable until the waiting thread reads the wake-ups away.

namespace player {

// Non-blocking and closed on exec; -1 when the system gives none.
int openWakeFd();

// Never blocks: a counter that cannot take more is readable already. Nothing for fd -1.
void sendWake(int fd);

// Reads away the wake-ups sent so far, after a wait that fd ended.
void takeWakes(int fd);

} // namespace player
