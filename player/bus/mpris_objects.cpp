/*
 * Puts the player on the bus as one object with two interfaces, each described by a table that
 * leads sd-bus to the callbacks above it. Property reads are answered from the latest snapshot or
 * with fixed values. Method calls and property writes that ask something of the player only queue
 * a BusCommand, so a reply means that the request was taken, not that it was carried out. The
 * results come back through later snapshots: tellChanges compares the newest with side.told and
 * sends the signals. addMprisObjects registers the tables with the BusSide as userdata, which is
 * how the callbacks reach the shared state.
 */
#include "player/bus/mpris_objects.h"

#include "player/bus/mpris_values.h"
#include "player/engine/module_file.h"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <vector>

namespace player {

namespace {

constexpr const char* objectPath = "/org/mpris/MediaPlayer2";
constexpr const char* rootInterface = "org.mpris.MediaPlayer2";
constexpr const char* playerInterface = "org.mpris.MediaPlayer2.Player";

void push(BusSide& side, BusCommand command) {
    pushBusCommand(*side.shared.queue, std::move(command));
}

// Writes the a{sv} dictionary entry by entry. The first failure in r skips all later steps and is
// returned. An empty title, artist or path leaves its entry out; track id and length are there for
// every song.
int appendMetadata(sd_bus_message* reply, const PlayerSnapshot& snapshot) {
    // Both strings are held in locals because the appends below take bare pointers into them.
    const std::string track = trackId(snapshot.track);
    const std::string url = fileUrl(snapshot.path);
    int r = sd_bus_message_open_container(reply, 'a', "{sv}");
    if (r >= 0) r = sd_bus_message_append(reply, "{sv}", "mpris:trackid", "o", track.c_str());
    if (r >= 0)
        r = sd_bus_message_append(reply, "{sv}", "mpris:length", "x",
                                  microseconds(snapshot.lengthSeconds));
    if (r >= 0 && !snapshot.title.empty())
        r = sd_bus_message_append(reply, "{sv}", "xesam:title", "s", snapshot.title.c_str());
    // The artist is an array in this interface: the 1 is the element count that sd-bus expects
    // before the strings.
    if (r >= 0 && !snapshot.artist.empty())
        r = sd_bus_message_append(reply, "{sv}", "xesam:artist", "as", 1, snapshot.artist.c_str());
    if (r >= 0 && !snapshot.path.empty())
        r = sd_bus_message_append(reply, "{sv}", "xesam:url", "s", url.c_str());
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
    // Answers the three boolean properties of rootTable: CanQuit gives 1, CanRaise and
    // HasTrackList give 0. Another property added to that table without its own branch above would
    // be answered as a boolean too.
    return sd_bus_message_append(reply, "b", name == "CanQuit");
}

int getPlayer(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
              void* userdata, sd_bus_error*) {
    // A copy of its own, so the whole answer comes from one state of the player.
    const PlayerSnapshot now = latestSnapshot(sideOf(userdata).shared);
    const std::string_view name = property;
    if (name == "PlaybackStatus")
        return sd_bus_message_append(reply, "s", playbackStatusName(now.status));
    if (name == "LoopStatus") return sd_bus_message_append(reply, "s", loopStatusName(now.loop));
    if (name == "Shuffle") return sd_bus_message_append(reply, "b", now.shuffle);
    if (name == "Metadata") return appendMetadata(reply, now);
    if (name == "Volume") return sd_bus_message_append(reply, "d", volumeOfGain(now.gainMillibel));
    // The snapshot's position is only right for the moment it was taken, so it is carried forward
    // to the present by the steady clock.
    if (name == "Position")
        return sd_bus_message_append(
            reply, "x", microseconds(positionNow(now, std::chrono::steady_clock::now())));
    // Minimum and maximum equal to the rate tell clients that the speed cannot be changed. The
    // value must be written 1.0: the call is variadic, and "d" reads a double.
    if (name == "Rate" || name == "MinimumRate" || name == "MaximumRate")
        return sd_bus_message_append(reply, "d", 1.0);
    if (name == "CanGoNext") return sd_bus_message_append(reply, "b", now.canGoNext);
    if (name == "CanGoPrevious") return sd_bus_message_append(reply, "b", now.canGoPrevious);
    // CanPlay, CanPause, CanSeek, CanControl: a song is there while the player runs.
    return sd_bus_message_append(reply, "b", 1);
}

// Turns a property write into a command. Nothing is changed or announced here: the new value shows
// in getPlayer, and tellChanges reports it, once a snapshot carries it.
int setPlayer(sd_bus*, const char*, const char*, const char* property, sd_bus_message* value,
              void* userdata, sd_bus_error* error) {
    BusSide& side = sideOf(userdata);
    const std::string_view name = property;
    BusCommand command;
    int r = 0;
    if (name == "LoopStatus") {
        const char* text = nullptr;
        r = sd_bus_message_read(value, "s", &text);
        // text is only looked at after a successful read; a failed read and an unknown name end in
        // the same error reply.
        const std::optional<LoopStatus> loop = r >= 0 ? loopStatusNamed(text) : std::nullopt;
        if (!loop) return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "no such loop status");
        command.kind = BusCommandKind::setLoop;
        command.loop = *loop;
    } else if (name == "Shuffle") {
        // sd-bus stores a "b" into an int, so a bool here would be overrun.
        int on = 0;
        r = sd_bus_message_read(value, "b", &on);
        command.kind = BusCommandKind::setShuffle;
        command.shuffle = on != 0;
    } else {
        // Volume is the one writable property left in playerTable. A new writable property needs
        // its own branch before this one, or it would be read as a volume.
        double volume = 0;
        r = sd_bus_message_read(value, "d", &volume);
        command.kind = BusCommandKind::setVolume;
        command.gainMillibel = gainOfVolume(volume);
    }
    // Leaves before the push, so a value that could not be read never becomes a command.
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
    // Quit is answered from here too: the command is only queued by now, and the player acts on it
    // later.
    return reply(call);
}

// Play, Pause, PlayPause, Stop, Next, Previous.
int callPlain(sd_bus_message* call, void* userdata, sd_bus_error*) {
    struct Named {
        std::string_view member;
        BusCommandKind kind;
    };
    // playerTable sends exactly these six members to callPlain. A method routed there without a
    // row here would get a normal reply and queue nothing.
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

// The offset is in microseconds and relative, negative for backwards. It is passed on as an
// offset, not added to the snapshot's position, so it counts from where the song is when the
// engine handles it.
int callSeek(sd_bus_message* call, void* userdata, sd_bus_error*) {
    std::int64_t offset = 0;
    const int r = sd_bus_message_read(call, "x", &offset);
    if (r < 0) return r;
    push(sideOf(userdata), {BusCommandKind::seekBy, secondsOf(offset), {}, {}, false, 0});
    return reply(call);
}

// A position for another track, or outside the song, is ignored, as the interface says.
int callSetPosition(sd_bus_message* call, void* userdata, sd_bus_error*) {
    // The string read into this belongs to the message and is valid only as long as the message
    // is, which is enough for the comparison below.
    const char* track = nullptr;
    std::int64_t position = 0;
    const int r = sd_bus_message_read(call, "ox", &track, &position);
    if (r < 0) return r;
    BusSide& side = sideOf(userdata);
    // Track and length are taken from the same snapshot, so the limit checked belongs to the song
    // that was compared.
    const PlayerSnapshot now = latestSnapshot(side.shared);
    const double seconds = secondsOf(position);
    // Both ends are allowed: in a song of 180 seconds, 0 and 180 are queued, while -1 and 181 are
    // dropped. The caller gets the same empty reply either way.
    if (trackId(now.track) == track && seconds >= 0 && seconds <= now.lengthSeconds)
        push(side, {BusCommandKind::seekTo, seconds, {}, {}, false, 0});
    return reply(call);
}

int callOpenUri(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    const char* uri = nullptr;
    const int r = sd_bus_message_read(call, "s", &uri);
    if (r < 0) return r;
    // No value means that the URI is not one the player can open; the error set below travels back
    // as the method's reply.
    const std::optional<std::string> path = pathOfUri(uri);
    if (!path) return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "only file:// URIs open");
    // Told now, while the caller waits for the answer; the song's own faults are found as it
    // loads, as for a song of the list.
    if (!startsAsModule(*path))
        return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "not a module file");
    // The command holds its own copy of the path, since it outlives this call and the message.
    push(sideOf(userdata), {BusCommandKind::openFile, 0, *path, {}, false, 0});
    return reply(call);
}

// Promises clients that the value stays the same, so they may keep it. Only properties whose
// answer does not depend on the snapshot carry it.
constexpr std::uint64_t constant = SD_BUS_VTABLE_PROPERTY_CONST;
// Promises a PropertiesChanged signal with the new value. The properties marked so are the ones
// tellChanges can name; the two lists have to be kept in step, as sd-bus refuses to announce a
// property without such a flag.
constexpr std::uint64_t told = SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE;

// sd-bus keeps a pointer to the table, not a copy, so it has to live as long as the registration.
// The offset 0 in the property rows hands getRoot the userdata unshifted.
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

// Offset 0 throughout, so getPlayer and setPlayer receive the BusSide itself. The Seeked row has
// no callback: it only declares the signal that tellChanges emits.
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

} // namespace

// Needs side.bus to be set. With no slot asked for, the registrations last as long as the bus, so
// side must stay at its address until then. If the first interface fails, the second is not tried
// and the negative error is returned.
int addMprisObjects(BusSide& side) {
    const int r = sd_bus_add_object_vtable(side.bus, nullptr, objectPath, rootInterface, rootTable,
                                           &side);
    return r < 0 ? r
                 : sd_bus_add_object_vtable(side.bus, nullptr, objectPath, playerInterface,
                                            playerTable, &side);
}

// Announces what differs between the newest snapshot and the one told last. Without a difference
// nothing is sent and 0 is returned.
int tellChanges(BusSide& side) {
    const PlayerSnapshot now = latestSnapshot(side.shared);
    const PlayerSnapshot& was = side.told;
    std::vector<const char*> names;
    if (now.status != was.status) names.push_back("PlaybackStatus");
    if (now.loop != was.loop) names.push_back("LoopStatus");
    if (now.shuffle != was.shuffle) names.push_back("Shuffle");
    // Metadata is one property, so a change in any of its parts announces the whole dictionary.
    if (now.track != was.track || now.title != was.title || now.artist != was.artist ||
        now.path != was.path || now.lengthSeconds != was.lengthSeconds)
        names.push_back("Metadata");
    if (now.gainMillibel != was.gainMillibel) names.push_back("Volume");
    if (now.canGoNext != was.canGoNext) names.push_back("CanGoNext");
    if (now.canGoPrevious != was.canGoPrevious) names.push_back("CanGoPrevious");
    int r = 0;
    if (!names.empty()) {
        // sd-bus takes a list that ends in a null pointer, not a count.
        names.push_back(nullptr);
        // Only names are passed: sd-bus fetches each value through getPlayer, which may already
        // see a newer snapshot than now. The cast fits the C signature; the names are literals and
        // are not written to.
        r = sd_bus_emit_properties_changed_strv(side.bus, objectPath, playerInterface,
                                                const_cast<char**>(names.data()));
    }
    // The count is compared, not the position, which moves by itself. A count gone from 3 to 5
    // sends one Seeked, with the position of this moment. Jumps are counted within a song only, so
    // a plain song change is told by Metadata.
    if (r >= 0 && now.jumps != was.jumps)
        r = sd_bus_emit_signal(side.bus, objectPath, playerInterface, "Seeked", "x",
                               microseconds(positionNow(now, std::chrono::steady_clock::now())));
    // Comes last because was refers to side.told. It stores the snapshot compared above, not the
    // latest, so anything published meanwhile still counts as a difference next time.
    side.told = now;
    return r;
}

} // namespace player
