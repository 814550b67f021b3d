#pragma once
// The player on the desktop's session bus, as media keys, media panels and playerctl find
// players (MPRIS): it owns org.mpris.MediaPlayer2.vorn, or .vorn.instance<pid> when another
// player has that name, and answers the root and Player interfaces from the snapshot last
// published, on a thread of its own that waits on the bus alone. A method call becomes a
// command in the queue; a change to the snapshot is told with PropertiesChanged (and a jump
// of the position with Seeked). Without a session bus, or once it has gone away, the thread
// ends quietly and the player goes on as before.

#include "player/bus/bus_command.h"
#include "player/bus/player_snapshot.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace player {

// The thread's name, as ps and /proc show it.
inline constexpr const char* busThreadName = "vorn-bus";

struct MprisShared; // what the two threads share, behind a lock

struct MprisService {
    std::shared_ptr<MprisShared> shared;
    std::thread thread;

    MprisService() = default;
    MprisService(const MprisService&) = delete;
    MprisService& operator=(const MprisService&) = delete;
    ~MprisService(); // stopMpris
};

// Connects to the session bus on the service's thread; commands go into queue, which must
// outlive the service.
void startMpris(MprisService& service, BusCommandQueue& queue, const PlayerSnapshot& first);

// Hands over the player's state now. Cheap enough for every frame: the bus's thread is woken
// only when more than the position changed.
void publishSnapshot(MprisService& service, const PlayerSnapshot& snapshot);

enum class BusState { connecting, connected, gone };
BusState busState(const MprisService& service);
// The bus name owned once connected.
std::string busName(const MprisService& service);

// Ends the thread and leaves the bus; never waits on the bus itself.
void stopMpris(MprisService& service);

} // namespace player
