#pragma once
// What the terminal's side of a session owns: the screen as it was last drawn, what the text
// rows show, and the latest snapshot of the song it draws from. Only the main thread reads
// and writes it.

#include "player/engine/song_snapshot.h"
#include "player/view/list_view.h"
#include "player/view/now_playing_screen.h"
#include "player/view/text_rows.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace player {

struct SessionView {
    EngineSnapshot song; // as the engine (or the WAV writer) published it last
    NowPlaying view;
    TextRows textRows;
    ListView list;       // the play list's entries as the engine published them
    bool listed = false; // there is a play list (not the one song alone)
    std::uint64_t songNumber = 0;      // the song the text rows were chosen for
    std::optional<ShownFigures> shown; // as last drawn; none when the screen must be drawn
    std::chrono::steady_clock::time_point nextDraw{};
    std::chrono::steady_clock::time_point nextMeters{};
    std::vector<std::string> notice; // the view's own words (the index's, the WAV file's)
    // The tempo, pitch, stereo separation and filter as the keys set them, from the first
    // snapshot's on: keys typed faster than the snapshots come each take a step.
    std::optional<PlayControls> controls;
};

// The view of a session that writes outputPath (a WAV file), or plays for an empty one.
SessionView sessionViewOf(const std::string& outputPath);

} // namespace player
