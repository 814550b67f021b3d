// The MPRIS service with a player of lines instead of vorn: each line read sets a field of the
// snapshot and publishes it ("status paused", "title Some Song", "length 12.5", "jump"), or
// asks ("state?" prints the bus's state and name); each command the bus hands over is
// printed as a line ("command seekBy 5"). Ends at the end of its input, with status 0.

#include "player/bus/mpris_service.h"
#include "player/bus/mpris_values.h"

#include <cstdio>
#include <iostream>
#include <poll.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using player::BusCommandKind;

// The switch has no default, so a compiler that warns about switches can point out a kind added
// later without a name; the "?" covers a value outside the list.
const char* kindName(BusCommandKind kind) {
    switch (kind) {
    case BusCommandKind::play: return "play";
    case BusCommandKind::pause: return "pause";
    case BusCommandKind::playPause: return "playPause";
    case BusCommandKind::stop: return "stop";
    case BusCommandKind::next: return "next";
    case BusCommandKind::previous: return "previous";
    case BusCommandKind::seekBy: return "seekBy";
    case BusCommandKind::seekTo: return "seekTo";
    case BusCommandKind::openFile: return "openFile";
    case BusCommandKind::setLoop: return "setLoop";
    case BusCommandKind::setShuffle: return "setShuffle";
    case BusCommandKind::setVolume: return "setVolume";
    case BusCommandKind::quit: return "quit";
    }
    return "?";
}

// Text and line end go out in one write to the descriptor, past any stdio buffer, so a program
// reading through a pipe gets the line at once. A failed write is ignored.
void say(const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
}

// The kind decides which field is read: a kind without a value, such as pause, prints its name
// alone.
void printCommand(const player::BusCommand& command) {
    std::ostringstream line;
    line << "command " << kindName(command.kind);
    if (command.kind == BusCommandKind::seekBy || command.kind == BusCommandKind::seekTo)
        line << " " << command.seconds;
    if (command.kind == BusCommandKind::openFile) line << " " << command.path;
    if (command.kind == BusCommandKind::setLoop) line << " " << player::loopStatusName(command.loop);
    if (command.kind == BusCommandKind::setShuffle) line << " " << command.shuffle;
    if (command.kind == BusCommandKind::setVolume) line << " " << command.gainMillibel;
    say(line.str());
}

const char* stateName(player::BusState state) {
    switch (state) {
    case player::BusState::connecting: return "connecting";
    case player::BusState::connected: return "connected";
    case player::BusState::gone: break;
    }
    return "gone";
}

// One line of input into the snapshot; false for a line that is not understood.
bool take(player::PlayerSnapshot& snapshot, const std::string& line) {
    // Only the first blank splits, so "title Some Song" gives the value "Some Song". A line
    // without one, such as "jump", is all field; its value must be set apart, as npos + 1 wraps to
    // 0 and would return the whole line.
    const std::size_t blank = line.find(' ');
    const std::string field = line.substr(0, blank);
    const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
    // Any word other than playing or paused means stopped, and the line still counts as
    // understood.
    if (field == "status")
        snapshot.status = value == "playing"  ? player::PlaybackStatus::playing
                          : value == "paused" ? player::PlaybackStatus::paused
                                              : player::PlaybackStatus::stopped;
    else if (field == "loop")
        snapshot.loop = player::loopStatusNamed(value).value_or(player::LoopStatus::none);
    else if (field == "shuffle")
        snapshot.shuffle = value == "1";
    else if (field == "track")
        snapshot.track = std::stoull(value);
    else if (field == "title")
        snapshot.title = value;
    else if (field == "artist")
        snapshot.artist = value;
    else if (field == "path")
        snapshot.path = value;
    else if (field == "length")
        snapshot.lengthSeconds = std::stod(value);
    else if (field == "gain")
        snapshot.gainMillibel = std::stoi(value);
    else if (field == "position")
        snapshot.positionSeconds = std::stod(value);
    else if (field == "jump")
        ++snapshot.jumps;
    else if (field == "next")
        snapshot.canGoNext = value == "1";
    else if (field == "previous")
        snapshot.canGoPrevious = value == "1";
    else
        return false;
    // Every understood line renews the time but leaves the position alone: a title sent ten
    // seconds after "position 20" publishes 20 as the position now.
    snapshot.takenAt = std::chrono::steady_clock::now();
    return true;
}

} // namespace

int main() {
    player::BusCommandQueue queue;
    player::PlayerSnapshot snapshot;
    // A complete playing song is there from the start, before any line is read.
    snapshot.status = player::PlaybackStatus::playing;
    snapshot.title = "Probe Song";
    snapshot.path = "/music/probe song.mod";
    snapshot.lengthSeconds = 60;
    snapshot.canGoNext = true;
    snapshot.canGoPrevious = true;
    snapshot.takenAt = std::chrono::steady_clock::now();
    player::MprisService service;
    player::startMpris(service, queue, snapshot);
    std::string pending;
    for (;;) {
        pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {queue.wakeFd, POLLIN, 0}};
        // There is no timeout. After a failed poll, as when a signal interrupts it, revents can't
        // be relied on, so the wait starts again.
        if (::poll(waits, 2, -1) < 0) continue;
        if (waits[1].revents & POLLIN)
            for (const player::BusCommand& command : player::takeBusCommands(queue))
                printCommand(command);
        // A closed pipe may report POLLHUP without POLLIN; it must still reach read, whose 0 ends
        // the loop.
        if (!(waits[0].revents & (POLLIN | POLLHUP))) continue;
        char buffer[512];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // An unfinished last line is dropped here.
        if (count <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(count));
        // A read may end in mid-line: "title A\nstat" handles "title A" and keeps "stat" for the
        // next read.
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line == "state?")
                say(std::string("state ") + stateName(player::busState(service)) + " " +
                    player::busName(service));
            else if (take(snapshot, line))
                player::publishSnapshot(service, snapshot);
        }
    }
    // Stopped before "ended" is printed, so whoever reads that word knows the call has returned.
    player::stopMpris(service);
    say("ended");
    return 0;
}
