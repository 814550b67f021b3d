#include "player/bus/mpris_service.h"

#include "player/bus/mpris_values.h"
#include "player/engine/thread_signals.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace player {

struct MprisShared {
    std::mutex lock;
    PlayerSnapshot published;       // under lock
    std::string name;               // under lock: the bus name owned
    std::atomic<bool> quit{false};
    std::atomic<BusState> state{BusState::connecting};
    BusCommandQueue* queue = nullptr;
    int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); // a change to tell, or quit

    MprisShared() = default;
    MprisShared(const MprisShared&) = delete;
    MprisShared& operator=(const MprisShared&) = delete;
    ~MprisShared() {
        if (wakeFd >= 0) ::close(wakeFd);
    }
};

namespace {

constexpr const char* objectPath = "/org/mpris/MediaPlayer2";
constexpr const char* rootInterface = "org.mpris.MediaPlayer2";
constexpr const char* playerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* wellKnownName = "org.mpris.MediaPlayer2.vorn";

void wake(const MprisShared& shared) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(shared.wakeFd, &one, sizeof one);
}

struct BusCloser {
    void operator()(sd_bus* bus) const { sd_bus_close_unref(bus); }
};
using BusHandle = std::unique_ptr<sd_bus, BusCloser>;

// The bus's thread's own: what it has told the bus so far.
struct BusSide {
    MprisShared& shared;
    sd_bus* bus = nullptr;
    PlayerSnapshot told;
    bool askedForInstance = false;
};

PlayerSnapshot latest(MprisShared& shared) {
    const std::lock_guard held(shared.lock);
    return shared.published;
}

BusSide& sideOf(void* userdata) {
    return *static_cast<BusSide*>(userdata);
}

void push(BusSide& side, BusCommand command) {
    pushBusCommand(*side.shared.queue, std::move(command));
}

int appendMetadata(sd_bus_message* reply, const PlayerSnapshot& snapshot) {
    const std::string track = trackId(snapshot.track);
    const std::string url = fileUrl(snapshot.path);
    int r = sd_bus_message_open_container(reply, 'a', "{sv}");
    if (r >= 0) r = sd_bus_message_append(reply, "{sv}", "mpris:trackid", "o", track.c_str());
    if (r >= 0)
        r = sd_bus_message_append(reply, "{sv}", "mpris:length", "x",
                                  microseconds(snapshot.lengthSeconds));
    if (r >= 0 && !snapshot.title.empty())
        r = sd_bus_message_append(reply, "{sv}", "xesam:title", "s", snapshot.title.c_str());
    if (r >= 0 && !snapshot.artist.empty())
        r = sd_bus_message_append(reply, "{sv}", "xesam:artist", "as", 1, snapshot.artist.c_str());
    if (r >= 0) r = sd_bus_message_append(reply, "{sv}", "xesam:url", "s", url.c_str());
    if (r >= 0) r = sd_bus_message_close_container(reply);
    return r;
}

int getRoot(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
            void*, sd_bus_error*) {
    const std::string_view name = property;
    if (name == "Identity") return sd_bus_message_append(reply, "s", "vorn");
    if (name == "SupportedUriSchemes") return sd_bus_message_append(reply, "as", 1, "file");
    if (name == "SupportedMimeTypes")
        return sd_bus_message_append(reply, "as", 4, "audio/x-mod", "audio/x-s3m", "audio/x-xm",
                                     "audio/x-it");
    return sd_bus_message_append(reply, "b", name == "CanQuit");
}

int getPlayer(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
              void* userdata, sd_bus_error*) {
    const PlayerSnapshot now = latest(sideOf(userdata).shared);
    const std::string_view name = property;
    if (name == "PlaybackStatus")
        return sd_bus_message_append(reply, "s", playbackStatusName(now.status));
    if (name == "LoopStatus") return sd_bus_message_append(reply, "s", loopStatusName(now.loop));
    if (name == "Shuffle") return sd_bus_message_append(reply, "b", now.shuffle);
    if (name == "Metadata") return appendMetadata(reply, now);
    if (name == "Volume") return sd_bus_message_append(reply, "d", volumeOfGain(now.gainMillibel));
    if (name == "Position")
        return sd_bus_message_append(
            reply, "x", microseconds(positionNow(now, std::chrono::steady_clock::now())));
    if (name == "Rate" || name == "MinimumRate" || name == "MaximumRate")
        return sd_bus_message_append(reply, "d", 1.0);
    if (name == "CanGoNext") return sd_bus_message_append(reply, "b", now.canGoNext);
    if (name == "CanGoPrevious") return sd_bus_message_append(reply, "b", now.canGoPrevious);
    // CanPlay, CanPause, CanSeek, CanControl: a song is there while the player runs.
    return sd_bus_message_append(reply, "b", 1);
}

int setPlayer(sd_bus*, const char*, const char*, const char* property, sd_bus_message* value,
              void* userdata, sd_bus_error* error) {
    BusSide& side = sideOf(userdata);
    const std::string_view name = property;
    BusCommand command;
    int r = 0;
    if (name == "LoopStatus") {
        const char* text = nullptr;
        r = sd_bus_message_read(value, "s", &text);
        const std::optional<LoopStatus> loop = r >= 0 ? loopStatusNamed(text) : std::nullopt;
        if (!loop) return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "no such loop status");
        command.kind = BusCommandKind::setLoop;
        command.loop = *loop;
    } else if (name == "Shuffle") {
        int on = 0;
        r = sd_bus_message_read(value, "b", &on);
        command.kind = BusCommandKind::setShuffle;
        command.shuffle = on != 0;
    } else {
        double volume = 0;
        r = sd_bus_message_read(value, "d", &volume);
        command.kind = BusCommandKind::setVolume;
        command.gainMillibel = gainOfVolume(volume);
    }
    if (r < 0) return r;
    push(side, std::move(command));
    return 1;
}

int reply(sd_bus_message* call) {
    return sd_bus_reply_method_return(call, "");
}

int callRoot(sd_bus_message* call, void* userdata, sd_bus_error*) {
    // Raise: there is no window to raise.
    if (std::string_view(sd_bus_message_get_member(call)) == "Quit")
        push(sideOf(userdata), {BusCommandKind::quit, 0, {}, {}, false, 0});
    return reply(call);
}

// Play, Pause, PlayPause, Stop, Next, Previous.
int callPlain(sd_bus_message* call, void* userdata, sd_bus_error*) {
    struct Named {
        std::string_view member;
        BusCommandKind kind;
    };
    static constexpr Named plain[] = {
        {"Play", BusCommandKind::play},     {"Pause", BusCommandKind::pause},
        {"PlayPause", BusCommandKind::playPause}, {"Stop", BusCommandKind::stop},
        {"Next", BusCommandKind::next},     {"Previous", BusCommandKind::previous},
    };
    const std::string_view member = sd_bus_message_get_member(call);
    for (const Named& named : plain)
        if (named.member == member) push(sideOf(userdata), {named.kind, 0, {}, {}, false, 0});
    return reply(call);
}

int callSeek(sd_bus_message* call, void* userdata, sd_bus_error*) {
    std::int64_t offset = 0;
    const int r = sd_bus_message_read(call, "x", &offset);
    if (r < 0) return r;
    push(sideOf(userdata), {BusCommandKind::seekBy, secondsOf(offset), {}, {}, false, 0});
    return reply(call);
}

// A position for another track, or outside the song, is ignored, as the interface says.
int callSetPosition(sd_bus_message* call, void* userdata, sd_bus_error*) {
    const char* track = nullptr;
    std::int64_t position = 0;
    const int r = sd_bus_message_read(call, "ox", &track, &position);
    if (r < 0) return r;
    BusSide& side = sideOf(userdata);
    const PlayerSnapshot now = latest(side.shared);
    const double seconds = secondsOf(position);
    if (trackId(now.track) == track && seconds >= 0 && seconds <= now.lengthSeconds)
        push(side, {BusCommandKind::seekTo, seconds, {}, {}, false, 0});
    return reply(call);
}

int callOpenUri(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    const char* uri = nullptr;
    const int r = sd_bus_message_read(call, "s", &uri);
    if (r < 0) return r;
    const std::optional<std::string> path = pathOfUri(uri);
    if (!path) return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "only file:// URIs open");
    push(sideOf(userdata), {BusCommandKind::openFile, 0, *path, {}, false, 0});
    return reply(call);
}

constexpr std::uint64_t constant = SD_BUS_VTABLE_PROPERTY_CONST;
constexpr std::uint64_t told = SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE;

const sd_bus_vtable rootTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Raise", "", "", callRoot, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Quit", "", "", callRoot, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("CanQuit", "b", getRoot, 0, constant),
    SD_BUS_PROPERTY("CanRaise", "b", getRoot, 0, constant),
    SD_BUS_PROPERTY("HasTrackList", "b", getRoot, 0, constant),
    SD_BUS_PROPERTY("Identity", "s", getRoot, 0, constant),
    SD_BUS_PROPERTY("SupportedUriSchemes", "as", getRoot, 0, constant),
    SD_BUS_PROPERTY("SupportedMimeTypes", "as", getRoot, 0, constant),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable playerTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Next", "", "", callPlain, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Previous", "", "", callPlain, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Pause", "", "", callPlain, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("PlayPause", "", "", callPlain, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Stop", "", "", callPlain, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Play", "", "", callPlain, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Seek", "x", "", callSeek, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetPosition", "ox", "", callSetPosition, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("OpenUri", "s", "", callOpenUri, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("Seeked", "x", 0),
    SD_BUS_PROPERTY("PlaybackStatus", "s", getPlayer, 0, told),
    SD_BUS_WRITABLE_PROPERTY("LoopStatus", "s", getPlayer, setPlayer, 0,
                             told | SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("Rate", "d", getPlayer, 0, constant),
    SD_BUS_WRITABLE_PROPERTY("Shuffle", "b", getPlayer, setPlayer, 0,
                             told | SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("Metadata", "a{sv}", getPlayer, 0, told),
    SD_BUS_WRITABLE_PROPERTY("Volume", "d", getPlayer, setPlayer, 0,
                             told | SD_BUS_VTABLE_UNPRIVILEGED),
    // Asked for when wanted: it changes all the time, and jumps are told with Seeked.
    SD_BUS_PROPERTY("Position", "x", getPlayer, 0, 0),
    SD_BUS_PROPERTY("MinimumRate", "d", getPlayer, 0, constant),
    SD_BUS_PROPERTY("MaximumRate", "d", getPlayer, 0, constant),
    SD_BUS_PROPERTY("CanGoNext", "b", getPlayer, 0, told),
    SD_BUS_PROPERTY("CanGoPrevious", "b", getPlayer, 0, told),
    SD_BUS_PROPERTY("CanPlay", "b", getPlayer, 0, constant),
    SD_BUS_PROPERTY("CanPause", "b", getPlayer, 0, constant),
    SD_BUS_PROPERTY("CanSeek", "b", getPlayer, 0, constant),
    SD_BUS_PROPERTY("CanControl", "b", getPlayer, 0, constant),
    SD_BUS_VTABLE_END,
};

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
    if (!side.askedForInstance) {
        side.askedForInstance = true;
        requestName(side, std::string(wellKnownName) + ".instance" + std::to_string(::getpid()));
    }
    return 0;
}

int requestName(BusSide& side, const std::string& name) {
    {
        const std::lock_guard held(side.shared.lock);
        side.shared.name = name;
    }
    return sd_bus_request_name_async(side.bus, nullptr, name.c_str(), 0, onNameReply, &side);
}

// What changed since it was last told, with PropertiesChanged, and a jump with Seeked.
int tellChanges(BusSide& side) {
    const PlayerSnapshot now = latest(side.shared);
    const PlayerSnapshot& was = side.told;
    std::vector<const char*> names;
    if (now.status != was.status) names.push_back("PlaybackStatus");
    if (now.loop != was.loop) names.push_back("LoopStatus");
    if (now.shuffle != was.shuffle) names.push_back("Shuffle");
    if (now.track != was.track || now.title != was.title || now.artist != was.artist ||
        now.path != was.path || now.lengthSeconds != was.lengthSeconds)
        names.push_back("Metadata");
    if (now.gainMillibel != was.gainMillibel) names.push_back("Volume");
    if (now.canGoNext != was.canGoNext) names.push_back("CanGoNext");
    if (now.canGoPrevious != was.canGoPrevious) names.push_back("CanGoPrevious");
    int r = 0;
    if (!names.empty()) {
        names.push_back(nullptr);
        r = sd_bus_emit_properties_changed_strv(side.bus, objectPath, playerInterface,
                                                const_cast<char**>(names.data()));
    }
    if (r >= 0 && now.jumps != was.jumps)
        r = sd_bus_emit_signal(side.bus, objectPath, playerInterface, "Seeked", "x",
                               microseconds(positionNow(now, std::chrono::steady_clock::now())));
    side.told = now;
    return r;
}

int msUntil(std::uint64_t monotonicUsec) {
    if (monotonicUsec == UINT64_MAX) return -1;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t nowUsec =
        static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
    if (monotonicUsec <= nowUsec) return 0;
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
        if (tellChanges(side) < 0 && sd_bus_is_open(side.bus) <= 0) return;
        std::uint64_t due = UINT64_MAX;
        if (sd_bus_get_timeout(side.bus, &due) < 0) return;
        const int events = sd_bus_get_events(side.bus);
        if (events < 0) return;
        pollfd waits[2] = {{sd_bus_get_fd(side.bus), static_cast<short>(events), 0},
                           {shared.wakeFd, POLLIN, 0}};
        if (::poll(waits, 2, msUntil(due)) < 0 && errno != EINTR) return;
        if (waits[1].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(shared.wakeFd, &count, sizeof count);
        }
    }
}

void runBus(const std::shared_ptr<MprisShared>& shared) {
    leaveSignalsToMainThread();
    pthread_setname_np(pthread_self(), busThreadName);
    BusSide side{*shared, nullptr, latest(*shared), false};
    sd_bus* opened = nullptr;
    if (sd_bus_open_user(&opened) >= 0) {
        const BusHandle bus(opened);
        side.bus = opened;
        if (sd_bus_add_object_vtable(opened, nullptr, objectPath, rootInterface, rootTable, &side) >= 0 &&
            sd_bus_add_object_vtable(opened, nullptr, objectPath, playerInterface, playerTable, &side) >= 0 &&
            requestName(side, wellKnownName) >= 0)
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
    if (changed) wake(shared);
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
    service.shared->quit = true;
    wake(*service.shared);
    // The thread waits on nothing but the bus's socket and the wake-up, so it ends at once.
    service.thread.join();
}

} // namespace player
