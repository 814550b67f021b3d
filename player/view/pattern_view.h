#pragma once
// The pattern being played as text rows: its rows around the playing one, each beginning
// with its number, one column per channel from a first channel on, each cell as the decoder
// itself writes it, from the cells the engine published.

#include "player/engine/song_snapshot.h"

#include <string>
#include <vector>

namespace player {

struct PatternView {
    std::vector<std::string> rows; // one a line of the cells; rows outside the pattern are empty
    int playingRow = 0;            // which of them is the row playing, marked by a ">"
    int firstChannel = 0; // the first channel shown, from 0, kept where the columns are full
    int channelsShown = 0;
};

// The cells' lines in rows of width cells. [ and ] ask for firstChannel - 1 and + 1; a first
// channel past the one that fills the last column is taken back to it.
PatternView patternView(const PatternCells& cells, int channels, int firstChannel, int width);

} // namespace player
