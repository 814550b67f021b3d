#pragma once
// The words of a module for the text rows: its message, or the names of its instruments or
// its samples, each whole, laid out in as many columns as fit and shown a page of rows at a
// time. Text in code page 437, one byte a cell, as the screen draws it.

#include "player/engine/song.h"

#include <string>
#include <string_view>
#include <vector>

namespace player {

enum class SongText { message, instruments, samples };

// The texts the module has, in Tab's order; a list whose every entry is blank is left out.
// The first is the one to show at first; empty for a module with no words at all.
std::vector<SongText> songTextsOf(const SongInfo& info);

// Tab: the text after current among those the module has, round again after the last.
SongText nextSongText(const SongInfo& info, SongText current);

struct SongTextPage {
    std::vector<std::string> rows; // at most the rows asked for, each at most width cells
    int scroll = 0;     // the first text row shown, kept within the text
    int lastScroll = 0; // the largest scroll there is; 0 when everything shows at once
};

// The text from text row scroll on. PgDn asks for scroll + rows, PgUp for scroll - rows; the
// page keeps the scroll within the text (for names, on the first row of a page of them).
// Names are numbered from 1 and run down the columns of each page; the message's long lines
// go on in the next row.
SongTextPage songTextPage(const SongInfo& info, SongText text, int scroll, int rows, int width);

// "subsong i of n" for the subsong playing (subsong from 0 of count); empty for a module of
// one song.
std::string subsongLabel(int subsong, int count);

// Text from the module or the host, in UTF-8, as cells: code page 437, and a code that the
// console would take as a control (a bell, a line end) a blank.
std::string cellText(std::string_view utf8);
// The same for text already in code page 437 (a name as the loader's listing showed it).
std::string withoutControls(std::string text);

// Cells padded with blanks, or cut, to width.
std::string fitted(std::string text, std::size_t width);

} // namespace player
