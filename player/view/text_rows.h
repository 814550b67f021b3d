#pragma once
// What the screen's text rows show and the keys that change it: the module's words (its
// message, instrument or sample names, a page at a time), the pattern being played, the play
// list (player/view/list_view.h) or the song's facts (player/view/info_rows.h).

#include "player/engine/song_snapshot.h"
#include "player/view/song_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace player {

enum class RowsPane : std::uint8_t {
    words,
    pattern, // V
    list,    // E or /, and after the words in Tab's cycle
    info,    // after the list in Tab's cycle
};

struct TextRows {
    RowsPane pane = RowsPane::words;
    std::optional<SongText> text; // the words shown; none for a module without any
    int scroll = 0;               // the first text row of the words shown
    int firstChannel = 0;         // the first channel of the pattern shown
};

struct TextRowsShown {
    std::string title;             // what the rows are, for the line above them
    std::vector<std::string> rows; // at most the rows asked for, code page 437
    int markedRow = -1;            // the pattern's playing row or the list's cursor; -1 for none
};

// The words the module has first, from their start.
TextRows firstTextRows(const SongInfo& info);

// The rows of a new song: its words from their start, the list or the info kept.
TextRows textRowsForSong(const TextRows& shown, const SongInfo& info);

// Tab, PgUp, PgDn, V, E, [ and ] (rows is how many text rows a page holds; without a play
// list, listed false, the list is not shown): true when the key was one of them.
bool takeTextRowsKey(TextRows& shown, const SongInfo& info, const std::string& key, int rows,
                     bool listed);

// Whether the rows show the pattern, whose cells the engine is then to publish.
bool showsPattern(const TextRows& shown);

// The words or the pattern for the screen now, from what the engine published; keeps shown's scroll and first
// channel within what there is, so that the next PgDn or ] moves from what is seen.
TextRowsShown textRowsOf(TextRows& shown, const EngineSnapshot& song, int rows, int width);

} // namespace player
