#pragma once
// One song's session on the now-playing screen, from the first frame rendered to the key that
// leaves: what the keys, the screen, the device's loop and the WAV writer all work on.

#include "player/view/now_playing_screen.h"
#include "player/engine/play_list.h"
#include "player/files/player_state.h"
#include "player/engine/song.h"
#include "player/view/text_rows.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace player {

struct SoundThread;

using Clock = std::chrono::steady_clock;

struct PlaySession {
    Song& song;
    SoundThread& sound;
    bool paused = false;
    bool silent = false; // no device, or the device was lost: the clock paces the song
    // Without a device the song goes at the clock's pace, from this start on.
    Clock::time_point silentStart = Clock::now();
    std::uint64_t silentFrames = 0;
    NowPlaying view;
    TextRows textRows;
    std::optional<ShownFigures> shown; // as last drawn; none when the screen must be drawn
    Clock::time_point nextDraw{};
    Clock::time_point nextMeters{};
    PlayList* list = nullptr;
    SongEnd songEnd = SongEnd::backToList;
    // The next song of the list, loaded while the one before it plays; wanted once it is to
    // be looked for again.
    std::optional<ListSong> upcoming;
    bool upcomingWanted = true;
    std::size_t framesHanded = 0; // to the device since it was last silenced
};

// Without a device, the clock the song keeps pace with starts again from now: after a jump, or
// once the device is gone.
void restartSilentClock(PlaySession& session);

} // namespace player
