#pragma once
// What a desktop's media controls ask of the player, as plain records, and the queue that
// takes them from the bus's thread to the player's: the player polls wakeFd with its other
// waits and takes what has come when it is readable.

#include "player/bus/player_snapshot.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace player {

enum class BusCommandKind {
    play,
    pause,
    playPause,
    stop,
    next,
    previous,
    seekBy,      // seconds on (back when negative) from where the song is
    seekTo,      // to seconds from the start of the song
    openFile,    // path: a module file to play
    setLoop,     // loop: what happens at the song's end
    setShuffle,  // shuffle: on or off
    setVolume,   // gainMillibel: the volume wanted
    quit,        // end the player
};

struct BusCommand {
    BusCommandKind kind = BusCommandKind::play;
    double seconds = 0;
    std::string path = {};
    LoopStatus loop = LoopStatus::none;
    bool shuffle = false;
    int gainMillibel = 0;
};

struct BusCommandQueue {
    std::mutex lock;
    std::deque<BusCommand> commands;
    int wakeFd = -1;     // readable while commands wait
    int alsoWakeFd = -1; // an eventfd of the player's written too, for a wait on that alone

    BusCommandQueue();
    explicit BusCommandQueue(int alsoWake);
    ~BusCommandQueue();
    BusCommandQueue(const BusCommandQueue&) = delete;
    BusCommandQueue& operator=(const BusCommandQueue&) = delete;
};

// From any thread; never waits but for the lock, which is held only to move records.
void pushBusCommand(BusCommandQueue& queue, BusCommand command);

// Every command that has come, in order, and wakeFd quiet again.
std::vector<BusCommand> takeBusCommands(BusCommandQueue& queue);

} // namespace player
