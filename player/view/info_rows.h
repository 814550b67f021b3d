#pragma once
// The song's facts in the text rows: its size, format and tracker (its artist where it has
// one), how many orders, patterns, instruments and samples it has, and each subsong with its
// length.

#include "player/engine/song.h"
#include "player/view/text_rows.h"

namespace player {

// At most rows rows of at most width cells.
TextRowsShown infoRowsOf(const SongInfo& info, int rows, int width);

} // namespace player
