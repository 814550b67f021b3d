#pragma once
// The play list in the text rows: one entry a row (its own name, title, format, channels and
// length, the playing one marked), a cursor moved through it, and a search over names and
// titles that narrows the rows with each key typed. The facts of an entry come in as they
// are read (player/engine/facts_reader.h); the rows show what is known so far.

#include "index/index_record.h"
#include "player/engine/list_entry.h"
#include "player/view/now_playing_screen.h"
#include "player/view/text_rows.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace player {

// The list's rows: one fewer than the text rows, so that a terminal of 24 rows, which leaves
// out an empty row of the 25 (platform/terminal/screen_layout.h), always has one there.
inline constexpr int listRowCount = textRowCount - 1;

struct ListView {
    std::vector<std::string> names;  // each entry's own name, in cells
    std::vector<std::string> titles; // in cells, empty until read
    std::vector<std::optional<song_index::Facts>> facts; // none until read, or not playable
    std::vector<bool> read; // the entry's facts came (none of them: it does not play)
    // What a search looks in: the name and the title in lower case, a line end between.
    std::vector<std::string> searched;
    double knownSeconds = 0; // the length of the entries read so far
    std::size_t unread = 0;  // entries whose facts have not come yet
    std::size_t playing = 0; // the entry playing
    bool placed = false;     // the cursor was put on the playing entry once
    std::size_t cursor = 0;  // a place in the rows: an entry, or a match while searching
    std::size_t top = 0;     // the row shown first
    bool searching = false;
    std::string search;               // typed so far, in lower case
    std::vector<std::size_t> matches; // the entries the search finds, in the listing's order
    std::vector<std::vector<std::size_t>>
        earlier;                  // the matches of each shorter search, for Backspace
    std::size_t cursorBefore = 0; // where the cursor stood when the search began
    std::size_t topBefore = 0;
};

// More entries of the list, after those it has.
void addListEntries(ListView& list, const std::vector<PlayListEntry>& entries);

// An entry's facts, read or taken from its song; none for an entry that does not play.
void setEntryFacts(ListView& list, std::size_t entry, std::optional<song_index::Facts> facts);

// The entries of list from within (all of them when within is null) whose name or title holds
// text (lower case), in their order.
std::vector<std::size_t> searchList(const ListView& list, std::string_view text,
                                    const std::vector<std::size_t>* within);

struct ListKeyTaken {
    bool taken = false;
    std::optional<std::size_t> play; // Enter: the entry to play
};

// The keys of the list while it is shown (rows a page): Up, Down, PgUp, PgDn, Home and End
// move the cursor, Enter plays, / starts a search; while searching, what is typed narrows
// the rows, Backspace widens them, Enter plays and ends the search, Esc ends it with the
// cursor back where it was.
ListKeyTaken takeListKey(ListView& list, const std::string& key, int rows);

// The two lines of the list's keys, for the screen's key rows.
std::vector<std::string> listKeyLines(const ListView& list);

// The rows for the screen (rows of them, width cells each), the cursor's marked.
TextRowsShown listRowsOf(ListView& list, int rows, int width);

} // namespace player
