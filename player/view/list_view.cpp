/*
 * Keeps the play list's rows, cursor and search, and turns them into text for the screen. Entries
 * are appended as bare names; their facts arrive later by entry number and fill in the title, the
 * search text and the running total of the length. Keys move the cursor or change the search, and
 * listRowsOf then clamps the cursor, scrolls the page to it and writes the rows in sight. The
 * cursor counts rows, which are entries normally but places in matches during a search, so it goes
 * through entryAt before it is used as an entry.
 */
#include "player/view/list_view.h"

#include "index/index_entries.h"
#include "platform/file_system/dos_names.h"
#include "platform/terminal/scan_codes.h"
#include "player/view/now_playing_screen.h"
#include "player/view/song_text.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace player {

namespace {

constexpr char playingMark = static_cast<char>(16); // a triangle pointing right
// The columns after the mark and a blank: name, title, format, channels, length.
constexpr std::size_t titleCells = 26;
constexpr std::size_t formatCells = 4;
constexpr std::size_t channelCells = 3;
constexpr std::size_t lengthCells = 6;

// Folds the letters A to Z and leaves other bytes as they are. Typed keys and the searched texts
// both pass through here, which is what makes a plain find ignore case.
std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The last part of the shown name: an archive member's own file name, not its archive's.
std::string ownName(const PlayListEntry& entry) {
    const std::string shown = withoutControls(shownName(entry));
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    return shown.substr(shown.rfind('/') + 1);
}

std::string rightAligned(const std::string& text, std::size_t width) {
    return text.size() >= width ? text.substr(0, width)
                                : std::string(width - text.size(), ' ') + text;
}

std::size_t rowCount(const ListView& list) {
    return list.searching ? list.matches.size() : list.names.size();
}

// During a search the row must be below matches.size(); otherwise a row's number is its entry's
// number.
std::size_t entryAt(const ListView& list, std::size_t row) {
    return list.searching ? list.matches[row] : row;
}

// A key without a character comes as two bytes, a zero and then its scan code; anything else is no
// moving key.
std::optional<std::uint8_t> scanOf(const std::string& key) {
    if (key.size() != 2 || key[0] != '\0') return std::nullopt;
    return static_cast<std::uint8_t>(key[1]);
}

// The cursor moved by a key of the moving ones; false for another key.
bool moveCursor(ListView& list, std::uint8_t scan, int rows) {
    const std::size_t count = rowCount(list);
    const std::size_t page = static_cast<std::size_t>(std::max(rows, 1));
    // An empty list has last 0, so the cursor rests at 0 and never wraps below it. The
    // subtractions are tested first because the places are unsigned.
    const std::size_t last = count == 0 ? 0 : count - 1;
    std::size_t& at = list.cursor;
    switch (scan) {
    case platform::scanUp:
        at = at == 0 ? 0 : at - 1;
        return true;
    case platform::scanDown:
        at = std::min(at + 1, last);
        return true;
    case platform::scanPageUp:
        at = at < page ? 0 : at - page;
        return true;
    case platform::scanPageDown:
        at = std::min(at + page, last);
        return true;
    case platform::scanHome:
        at = 0;
        return true;
    case platform::scanEnd:
        at = last;
        return true;
    default:
        return false;
    }
}

// The matches of a search one letter longer come from those of the shorter one, and
// Backspace takes the shorter one's back: only the first letter looks through every entry.
void narrow(ListView& list, std::string text) {
    // Typing "ab" after "a" looks through the matches of "a" alone and pushes them onto earlier;
    // Backspace pops them again without a search. So earlier holds one list for each letter typed
    // since the last full search. The empty text that opens a search goes to the last branch,
    // where it matches every entry.
    if (text.size() == list.search.size() + 1 && text.starts_with(list.search)) {
        std::vector<std::size_t> found = searchList(list, text, &list.matches);
        // The new matches are found before this exchange, since searchList reads the old ones
        // through its pointer.
        list.earlier.push_back(std::exchange(list.matches, std::move(found)));
    } else if (text.size() + 1 == list.search.size() && list.search.starts_with(text) &&
               !list.earlier.empty()) {
        list.matches = std::move(list.earlier.back());
        list.earlier.pop_back();
    } else {
        list.earlier.clear();
        list.matches = searchList(list, text, nullptr);
    }
    list.search = std::move(text);
    list.cursor = 0;
    list.top = 0;
}

void endSearch(ListView& list, std::optional<std::size_t> at) {
    list.searching = false;
    list.search.clear();
    list.matches.clear();
    list.earlier.clear();
    // With an entry given, the cursor goes to its place in the full list and the page starts
    // there. Without one, both go back to where they stood before the search.
    list.cursor = at ? *at : list.cursorBefore;
    list.top = at ? list.cursor : list.topBefore;
}

ListKeyTaken takeSearchKey(ListView& list, const std::string& key, int rows) {
    if (key == "\x1b") {
        endSearch(list, std::nullopt);
        return {true, {}};
    }
    if (key == "\r") {
        if (list.matches.empty()) return {true, {}};
        // Copied out as a number before endSearch, which empties matches and gives the cursor its
        // other meaning.
        const std::size_t entry = list.matches[std::min(list.cursor, list.matches.size() - 1)];
        endSearch(list, entry);
        return {true, entry};
    }
    if (key == "\b") {
        if (!list.search.empty()) narrow(list, list.search.substr(0, list.search.size() - 1));
        return {true, {}};
    }
    // Any single byte from 0x20 up except 0x7f is text here, so "/" and letters that are commands
    // elsewhere become part of the search.
    if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 0x20 && key[0] != 0x7f) {
        narrow(list, list.search + lowered(key));
        return {true, {}};
    }
    if (const std::optional<std::uint8_t> scan = scanOf(key))
        return {moveCursor(list, *scan, rows), {}};
    return {};
}

std::string rowOf(const ListView& list, std::size_t entry, std::size_t width) {
    const std::optional<song_index::Facts>& facts = list.facts[entry];
    // What the fixed columns leave to the name: with 80 cells, 80 - 2 - 1 - 27 - 5 - 4 - 6 = 35.
    // The last column has no blank after it, so the parts add up to the width exactly.
    const std::size_t nameCells =
        width - 2 - 1 - (titleCells + 1) - (formatCells + 1) - (channelCells + 1) - lengthCells;
    std::string row;
    row += entry == list.playing ? playingMark : ' ';
    row += ' ';
    row += fitted(list.names[entry], nameCells) + ' ';
    // Facts are absent in two cases, not read yet and read but not playable; the read flag tells
    // them apart, so it is looked at first.
    if (!list.read[entry]) return fitted(row + "...", width);
    if (!facts) return fitted(row + "(does not play)", width);
    row += fitted(list.titles[entry], titleCells) + ' ';
    row += fitted(platform::upperCase(cellText(facts->format)), formatCells) + ' ';
    row += rightAligned(std::to_string(facts->channels), channelCells) + ' ';
    row += rightAligned(clockText(song_index::songSeconds(*facts)), lengthCells);
    return row;
}

std::string titleOf(const ListView& list) {
    if (list.searching)
        return "Search: " + list.search + "_  " + std::to_string(list.matches.size()) + " of " +
               std::to_string(list.names.size());
    std::string title = "Play list  " + std::to_string(list.names.size()) +
                        (list.names.size() == 1 ? " entry  " : " entries  ") +
                        clockText(list.knownSeconds);
    if (list.unread != 0) title += " + " + std::to_string(list.unread) + " not read yet";
    return title;
}

} // namespace

// The vectors are parallel, indexed by entry: each must grow by one here, or the entries after
// would be shown with another's facts. Until the title is known, a search looks in the name alone.
void addListEntries(ListView& list, const std::vector<PlayListEntry>& entries) {
    for (const PlayListEntry& entry : entries) {
        list.names.push_back(ownName(entry));
        list.titles.emplace_back();
        list.facts.emplace_back();
        list.read.push_back(false);
        list.searched.push_back(lowered(list.names.back()));
        ++list.unread;
    }
}

void setEntryFacts(ListView& list, std::size_t entry, std::optional<song_index::Facts> facts) {
    if (entry >= list.facts.size()) return;
    std::optional<song_index::Facts>& known = list.facts[entry];
    // Facts may come twice for an entry, so the old length is taken off before the new one is
    // added, and unread goes down the first time only. An entry of 180 seconds set again to 200
    // raises the total by 20.
    if (known) list.knownSeconds -= song_index::songSeconds(*known);
    if (!list.read[entry]) --list.unread;
    list.read[entry] = true;
    if (facts) list.knownSeconds += song_index::songSeconds(*facts);
    list.titles[entry] = facts ? cellText(facts->title) : std::string();
    // The line end keeps a search from matching across the end of the name and the start of the
    // title, as no typed key puts one in the search.
    list.searched[entry] = lowered(list.names[entry] + "\n" + list.titles[entry]);
    // Moved last, because the total and the title above are still taken from facts.
    known = std::move(facts);
}

std::vector<std::size_t> searchList(const ListView& list, std::string_view text,
                                    const std::vector<std::size_t>* within) {
    std::vector<std::size_t> found;
    const auto holds = [&](std::size_t entry) {
        return list.searched[entry].find(text) != std::string::npos;
    };
    if (within) {
        std::copy_if(within->begin(), within->end(), std::back_inserter(found), holds);
        return found;
    }
    for (std::size_t entry = 0; entry < list.searched.size(); ++entry)
        if (holds(entry)) found.push_back(entry);
    return found;
}

ListKeyTaken takeListKey(ListView& list, const std::string& key, int rows) {
    if (list.searching) return takeSearchKey(list, key, rows);
    if (key == "/") {
        list.searching = true;
        // Saved before narrow, which sets the cursor and the top to 0.
        list.cursorBefore = list.cursor;
        list.topBefore = list.top;
        narrow(list, {});
        return {true, {}};
    }
    if (key == "\r") {
        if (list.names.empty()) return {true, {}};
        return {true, std::min(list.cursor, list.names.size() - 1)};
    }
    if (const std::optional<std::uint8_t> scan = scanOf(key))
        return {moveCursor(list, *scan, rows), {}};
    // Not taken: the key has no meaning for the list, and the result tells the caller so.
    return {};
}

std::vector<std::string> listKeyLines(const ListView& list) {
    // Codes 24 to 27 are the arrows up, down, right and left in the PC character set, one cell
    // each.
    const std::string upDown = {static_cast<char>(24), static_cast<char>(25)};
    const std::string leftRight = {static_cast<char>(27), static_cast<char>(26)};
    const std::string moving = upDown + " PgUp PgDn Home End Move  Enter Play  ";
    return {list.searching ? " Type to narrow  " + moving + "Esc End the search"
                           : " " + moving + "/ Search  E Tab Leave the list",
            " Space Pause  " + leftRight + " Seek 5 s  N P Song  M At end  + - Volume  Esc Q Back"};
}

TextRowsShown listRowsOf(ListView& list, int rows, int width) {
    // Done once, when the playing entry has come into the list; later songs do not pull the cursor
    // away from where the user has moved it.
    if (!list.placed && list.playing < list.names.size()) {
        list.placed = true;
        list.cursor = list.playing;
    }
    const std::size_t count = rowCount(list);
    const std::size_t page = static_cast<std::size_t>(std::max(rows, 1));
    list.cursor = std::min(list.cursor, count == 0 ? 0 : count - 1);
    // The cursor stays in sight, the page moving only as far as it must.
    if (list.cursor < list.top) list.top = list.cursor;
    // Makes the cursor's row the last of the page: with a page of 5 and the cursor at 7, top
    // becomes 3 and rows 3 to 7 show.
    if (list.cursor >= list.top + page) list.top = list.cursor + 1 - page;
    TextRowsShown shown;
    shown.title = titleOf(list);
    const auto cells = static_cast<std::size_t>(std::max(width, 40));
    for (std::size_t row = list.top; row < std::min(count, list.top + page); ++row)
        shown.rows.push_back(rowOf(list, entryAt(list, row), cells));
    // Counted from the top of the page, not of the list; with no rows the mark keeps its default.
    if (count != 0) shown.markedRow = static_cast<int>(list.cursor - list.top);
    return shown;
}

} // namespace player
