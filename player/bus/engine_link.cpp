#include "player/bus/engine_link.h"

#include "player/bus/mpris_values.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace player {

LoopStatus loopStatusOf(SongEnd songEnd) {
    if (songEnd == SongEnd::repeat) return LoopStatus::track;
    if (repeatsTheList(songEnd)) return LoopStatus::playlist;
    return LoopStatus::none;
}

namespace {

// How far the position may stray from the clock between two snapshots before it counts as a
// jump that the player did not make: more than a frame or a block late.
constexpr double jumpSeconds = 0.5;

// The end mode the desktop asks for, from the one in use: what is not asked stays as it is
// (the list repeated, shuffled or not), and the song repeated is not shuffled.
SongEnd wantedLoop(SongEnd now, LoopStatus loop) {
    if (loop == LoopStatus::track) return SongEnd::repeat;
    if (loop == LoopStatus::playlist)
        return playsShuffled(now) ? SongEnd::repeatListShuffled : SongEnd::repeatList;
    if (now == SongEnd::repeatListShuffled) return SongEnd::shuffle;
    return now == SongEnd::repeat || now == SongEnd::repeatList ? SongEnd::playOn : now;
}

SongEnd wantedShuffle(SongEnd now, bool shuffle) {
    if (shuffle) return repeatsTheList(now) ? SongEnd::repeatListShuffled : SongEnd::shuffle;
    if (!playsShuffled(now)) return now;
    return repeatsTheList(now) ? SongEnd::repeatList : SongEnd::playOn;
}

// A client's offset may be anything an int64 of microseconds holds; the song's seeks stop at
// its ends anyway.
int milliseconds(double seconds) {
    constexpr double farthest = 1e9; // milliseconds, about 12 days
    return static_cast<int>(std::lround(std::clamp(seconds * 1000, -farthest, farthest)));
}

} // namespace

PlayerSnapshot playerSnapshotOf(const EngineSnapshot& song, const PlayerSnapshot& before,
                                std::chrono::steady_clock::time_point now) {
    PlayerSnapshot snapshot;
    snapshot.status = song.paused ? PlaybackStatus::paused : PlaybackStatus::playing;
    snapshot.loop = loopStatusOf(song.songEnd);
    snapshot.shuffle = playsShuffled(song.songEnd);
    snapshot.track = song.songNumber;
    if (song.info) {
        snapshot.title = song.info->title;
        snapshot.artist = song.info->artist;
        snapshot.lengthSeconds = song.info->seconds;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(song.hostPath, error);
    snapshot.path = error ? song.hostPath : absolute.lexically_normal().string();
    snapshot.gainMillibel = song.gainMillibel;
    snapshot.canGoNext = true;
    snapshot.canGoPrevious = true;
    snapshot.positionSeconds = song.position.seconds;
    snapshot.takenAt = now;
    snapshot.seeks = song.seeks;
    snapshot.jumps = before.jumps;
    // A seek of any length, or the position gone astray from the clock (vorn stopped and
    // continued, the device late).
    if (before.track == snapshot.track &&
        (snapshot.seeks != before.seeks ||
         std::abs(positionNow(before, now) - snapshot.positionSeconds) > jumpSeconds))
        ++snapshot.jumps;
    return snapshot;
}

std::vector<EngineCommand> engineCommandsOf(const BusCommand& command, SongEnd songEnd) {
    switch (command.kind) {
    case BusCommandKind::play:
        return {{CommandKind::setPaused, 0}};
    case BusCommandKind::pause:
        return {{CommandKind::setPaused, 1}};
    case BusCommandKind::playPause:
        return {{CommandKind::togglePause, 0}};
    case BusCommandKind::stop:
        return {{CommandKind::setPaused, 1}, {CommandKind::seekTo, 0}};
    case BusCommandKind::next:
        return {{CommandKind::stepListSong, 1}};
    case BusCommandKind::previous:
        return {{CommandKind::stepListSong, -1}};
    case BusCommandKind::seekBy:
        return {{CommandKind::seekBy, milliseconds(command.seconds)}};
    case BusCommandKind::seekTo:
        return {{CommandKind::seekTo, milliseconds(command.seconds)}};
    case BusCommandKind::setVolume:
        return {{CommandKind::setGain, command.gainMillibel}};
    case BusCommandKind::setLoop:
        return {{CommandKind::setSongEnd,
                 static_cast<int>(wantedLoop(songEnd, command.loop))}};
    case BusCommandKind::setShuffle:
        return {{CommandKind::setSongEnd,
                 static_cast<int>(wantedShuffle(songEnd, command.shuffle))}};
    case BusCommandKind::openFile:
        return {{CommandKind::playFile, 0, {}, command.path}};
    case BusCommandKind::quit:
        break;
    }
    return {};
}

} // namespace player
