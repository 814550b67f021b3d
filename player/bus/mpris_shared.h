#pragma once
// What the session bus's service keeps: the state its two threads share, behind a lock, and
// what its bus thread keeps of its own, for the objects it serves.

#include "player/bus/bus_command.h"
#include "player/bus/mpris_service.h"
#include "player/bus/player_snapshot.h"
#include "player/engine/wake_fd.h"

#include <atomic>
#include <mutex>
#include <string>
#include <unistd.h>

struct sd_bus;

namespace player {

struct MprisShared {
    std::mutex lock;
    PlayerSnapshot published;       // under lock
    std::string name;               // under lock: the bus name owned
    std::atomic<bool> quit{false};
    std::atomic<BusState> state{BusState::connecting};
    BusCommandQueue* queue = nullptr;
    int wakeFd = openWakeFd(); // a change to tell, or quit

    MprisShared() = default;
    MprisShared(const MprisShared&) = delete;
    MprisShared& operator=(const MprisShared&) = delete;
    ~MprisShared() {
        if (wakeFd >= 0) ::close(wakeFd);
    }
};

// The bus's thread's own: its connection, and what it has told the bus so far.
struct BusSide {
    MprisShared& shared;
    sd_bus* bus = nullptr;
    PlayerSnapshot told;
    bool askedForInstance = false;
};

inline PlayerSnapshot latestSnapshot(MprisShared& shared) {
    const std::lock_guard held(shared.lock);
    return shared.published;
}

// The side a callback of the bus was given.
inline BusSide& sideOf(void* userdata) {
    return *static_cast<BusSide*>(userdata);
}

} // namespace player
