/*
 * Runs a thread that holds the session bus connection and shares state with the player's thread
 * through MprisShared. publishSnapshot stores the state under the lock and wakes the thread
 * through wakeFd; serve then returns from poll, handles what the bus sent and lets tellChanges
 * announce the difference. On the way up, runBus puts the objects on the bus before it asks for a
 * name, and the answer reaches onNameReply. On the way down, stopMpris sets quit, wakes the thread
 * and joins it.
 */
#include "player/bus/mpris_service.h"

#include "player/bus/mpris_objects.h"
#include "player/bus/mpris_shared.h"
#include "player/engine/thread_signals.h"
#include "player/engine/wake_fd.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <pthread.h>
#include <time.h>

namespace player {

namespace {

constexpr const char* wellKnownName = "org.mpris.MediaPlayer2.vorn";

// Closes without flushing, so leaving does not wait on a slow bus; messages still queued are
// dropped.
struct BusCloser {
    void operator()(sd_bus* bus) const { sd_bus_close_unref(bus); }
};
using BusHandle = std::unique_ptr<sd_bus, BusCloser>;

int requestName(BusSide& side, const std::string& name);

// The well-known name, or the instance's own when another player has it.
int onNameReply(sd_bus_message* answer, void* userdata, sd_bus_error*) {
    BusSide& side = sideOf(userdata);
    std::uint32_t result = 0;
    if (sd_bus_message_is_method_error(answer, nullptr) ||
        sd_bus_message_read(answer, "u", &result) < 0)
        return 0; // left without a name: nothing finds this player
    constexpr std::uint32_t primaryOwner = 1;
    constexpr std::uint32_t alreadyOwner = 4;
    if (result == primaryOwner || result == alreadyOwner) {
        side.shared.state = BusState::connected;
        return 0;
    }
    // One fallback only: with pid 4242 the second request is for
    // org.mpris.MediaPlayer2.vorn.instance4242, and if that is refused too, the flag stops further
    // requests.
    if (!side.askedForInstance) {
        side.askedForInstance = true;
        requestName(side, std::string(wellKnownName) + ".instance" + std::to_string(::getpid()));
    }
    return 0;
}

int requestName(BusSide& side, const std::string& name) {
    {
        // The name is noted before the request goes out, so it is in place when onNameReply sets
        // connected and busName begins to return it.
        const std::lock_guard held(side.shared.lock);
        side.shared.name = name;
    }
    return sd_bus_request_name_async(side.bus, nullptr, name.c_str(), 0, onNameReply, &side);
}

int msUntil(std::uint64_t monotonicUsec) {
    if (monotonicUsec == UINT64_MAX) return -1;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t nowUsec =
        static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
    if (monotonicUsec <= nowUsec) return 0;
    // Rounded up, since a wait cut short would spin until the deadline: 1500 microseconds ahead
    // gives 2 ms. The cap keeps the value within int, and waking early only sends serve round its
    // loop again.
    return static_cast<int>(std::min<std::uint64_t>((monotonicUsec - nowUsec + 999) / 1000, 60000));
}

// Serves the bus until quit, or until the bus is gone (an error of the connection).
void serve(BusSide& side) {
    MprisShared& shared = side.shared;
    for (;;) {
        int r = 0;
        while ((r = sd_bus_process(side.bus, nullptr)) > 0) {
        }
        if (r < 0 || shared.quit) return;
        // Signals go out before the timeout and events are asked for, as queued output changes
        // what poll must wait for. A failure ends the loop only when the connection is no longer
        // open.
        if (tellChanges(side) < 0 && sd_bus_is_open(side.bus) <= 0) return;
        std::uint64_t due = UINT64_MAX;
        if (sd_bus_get_timeout(side.bus, &due) < 0) return;
        const int events = sd_bus_get_events(side.bus);
        if (events < 0) return;
        pollfd waits[2] = {{sd_bus_get_fd(side.bus), static_cast<short>(events), 0},
                           {shared.wakeFd, POLLIN, 0}};
        if (::poll(waits, 2, msUntil(due)) < 0 && errno != EINTR) return;
        // Wakes are taken before the next round reads the snapshot, so a change published in
        // between leaves a new wake.
        if (waits[1].revents & POLLIN) takeWakes(shared.wakeFd);
    }
}

void runBus(const std::shared_ptr<MprisShared>& shared) {
    leaveSignalsToMainThread();
    pthread_setname_np(pthread_self(), busThreadName);
    // Declared before the bus handle so that it outlives the connection, whose callbacks hold its
    // address.
    BusSide side{*shared, nullptr, latestSnapshot(*shared), false};
    sd_bus* opened = nullptr;
    if (sd_bus_open_user(&opened) >= 0) {
        const BusHandle bus(opened);
        side.bus = opened;
        if (addMprisObjects(side) >= 0 && requestName(side, wellKnownName) >= 0)
            serve(side);
    }
    shared->state = BusState::gone;
}

} // namespace

MprisService::~MprisService() {
    stopMpris(*this);
}

void startMpris(MprisService& service, BusCommandQueue& queue, const PlayerSnapshot& first) {
    service.shared = std::make_shared<MprisShared>();
    service.shared->queue = &queue;
    service.shared->published = first;
    service.thread = std::thread(runBus, service.shared);
}

void publishSnapshot(MprisService& service, const PlayerSnapshot& snapshot) {
    if (!service.shared) return;
    MprisShared& shared = *service.shared;
    bool changed = false;
    {
        const std::lock_guard held(shared.lock);
        changed = differsBeyondPosition(shared.published, snapshot);
        shared.published = snapshot;
    }
    if (changed) sendWake(shared.wakeFd);
}

BusState busState(const MprisService& service) {
    return service.shared ? service.shared->state.load() : BusState::gone;
}

std::string busName(const MprisService& service) {
    if (!service.shared || busState(service) != BusState::connected) return {};
    const std::lock_guard held(service.shared->lock);
    return service.shared->name;
}

void stopMpris(MprisService& service) {
    if (!service.thread.joinable()) return;
    // Set before the wake, or the thread could wake, find nothing to do and sleep again.
    service.shared->quit = true;
    sendWake(service.shared->wakeFd);
    // The thread waits on nothing but the bus's socket and the wake-up, so it ends at once.
    service.thread.join();
}

} // namespace player
