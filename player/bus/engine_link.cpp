#include "player/bus/engine_link.h"

#include "player/bus/mpris_values.h"

#include <cmath>
#include <filesystem>

namespace player {

namespace {

// How far the position may stray from the clock between two snapshots before it counts as a
// jump: more than a frame or a block late, less than the shortest seek.
constexpr double jumpSeconds = 0.5;

// The end mode the desktop asks for, from the one in use.
SongEnd wantedLoop(SongEnd now, LoopStatus loop) {
    if (loop == LoopStatus::track) return SongEnd::repeat;
    if (loop == LoopStatus::playlist) return SongEnd::repeatList;
    return now == SongEnd::repeat || now == SongEnd::repeatList ? SongEnd::playOn : now;
}

SongEnd wantedShuffle(SongEnd now, bool shuffle) {
    if (shuffle) return SongEnd::shuffle;
    return now == SongEnd::shuffle ? SongEnd::playOn : now;
}

// M's steps from one end mode to another.
void stepSongEndTo(std::vector<EngineCommand>& commands, SongEnd now, SongEnd wanted) {
    for (SongEnd at = now; at != wanted; at = nextSongEnd(at))
        commands.push_back({CommandKind::nextSongEnd, 0});
}

int wholeSeconds(double seconds) {
    return static_cast<int>(std::lround(seconds));
}

} // namespace

LoopStatus loopStatusOf(SongEnd songEnd) {
    if (songEnd == SongEnd::repeat) return LoopStatus::track;
    if (songEnd == SongEnd::repeatList) return LoopStatus::playlist;
    return LoopStatus::none;
}

PlayerSnapshot playerSnapshotOf(const EngineSnapshot& song, const PlayerSnapshot& before,
                                std::chrono::steady_clock::time_point now) {
    PlayerSnapshot snapshot;
    snapshot.status = song.paused ? PlaybackStatus::paused : PlaybackStatus::playing;
    snapshot.loop = loopStatusOf(song.songEnd);
    snapshot.shuffle = song.songEnd == SongEnd::shuffle;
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
    snapshot.jumps = before.jumps;
    if (before.track == snapshot.track &&
        std::abs(positionNow(before, now) - snapshot.positionSeconds) > jumpSeconds)
        ++snapshot.jumps;
    return snapshot;
}

std::vector<EngineCommand> engineCommandsOf(const BusCommand& command, const EngineSnapshot& song) {
    std::vector<EngineCommand> commands;
    const EngineCommand togglePause{CommandKind::togglePause, 0};
    switch (command.kind) {
    case BusCommandKind::play:
        if (song.paused) commands.push_back(togglePause);
        break;
    case BusCommandKind::pause:
        if (!song.paused) commands.push_back(togglePause);
        break;
    case BusCommandKind::playPause:
        commands.push_back(togglePause);
        break;
    case BusCommandKind::stop:
        if (!song.paused) commands.push_back(togglePause);
        commands.push_back({CommandKind::seekToStart, 0});
        break;
    case BusCommandKind::next:
        commands.push_back({CommandKind::stepListSong, 1});
        break;
    case BusCommandKind::previous:
        commands.push_back({CommandKind::stepListSong, -1});
        break;
    case BusCommandKind::seekBy:
        if (wholeSeconds(command.seconds) != 0)
            commands.push_back({CommandKind::seekSeconds, wholeSeconds(command.seconds)});
        break;
    case BusCommandKind::seekTo:
        commands.push_back({CommandKind::seekToStart, 0});
        if (wholeSeconds(command.seconds) != 0)
            commands.push_back({CommandKind::seekSeconds, wholeSeconds(command.seconds)});
        break;
    case BusCommandKind::setVolume:
        if (command.gainMillibel != song.gainMillibel)
            commands.push_back({CommandKind::stepGain, command.gainMillibel - song.gainMillibel});
        break;
    case BusCommandKind::setLoop:
        stepSongEndTo(commands, song.songEnd, wantedLoop(song.songEnd, command.loop));
        break;
    case BusCommandKind::setShuffle:
        stepSongEndTo(commands, song.songEnd, wantedShuffle(song.songEnd, command.shuffle));
        break;
    case BusCommandKind::openFile:
    case BusCommandKind::quit:
        break;
    }
    return commands;
}

} // namespace player
