/*
 * Turns a song's message and its instrument and sample names into pages of text rows. songTextsOf
 * finds which of the three have something to show, nextSongText steps round those, and
 * songTextPage picks the rows at a scroll position. The message scrolls row by row, while names
 * move by whole pages of columns. Each page reports the scroll it really used and the last one
 * possible.
 */
#include "player/view/song_text.h"

#include "platform/file_system/dos_names.h"

#include <algorithm>

namespace player {

namespace {

constexpr std::size_t columnGap = 1;

bool blank(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

const std::vector<std::string>& namesOf(const SongInfo& info, SongText text) {
    return text == SongText::instruments ? info.instrumentNames : info.sampleNames;
}

// The message's lines, ended by CR LF, LF or CR, each cut into rows of width cells; the
// blank lines at its end are dropped.
std::vector<std::string> messageRows(const std::string& message, std::size_t width) {
    // Starting with one line covers a message without line breaks; an empty message leaves one
    // blank line, which is dropped below, so it gives no rows.
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < message.size(); ++i) {
        const char c = message[i];
        if (c == '\r' && i + 1 < message.size() && message[i + 1] == '\n') continue;
        if (c == '\r' || c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    while (!lines.empty() && blank(lines.back()))
        lines.pop_back();
    std::vector<std::string> rows;
    for (const std::string& line : lines) {
        // Converted before it is cut, so that width counts code page characters rather than UTF-8
        // bytes.
        const std::string cells = cellText(line);
        // The loop below adds nothing for an empty line, so its row is added here to keep the gap.
        if (cells.empty()) rows.emplace_back();
        for (std::size_t at = 0; at < cells.size(); at += width)
            rows.push_back(cells.substr(at, width));
    }
    return rows;
}

// "NN name" for every name up to the last one that is not blank, the numbers aligned.
std::vector<std::string> numberedNames(const std::vector<std::string>& names) {
    // Blank names between others stay, so each number still tells the name's place in the song.
    std::size_t named = names.size();
    while (named > 0 && blank(names[named - 1]))
        --named;
    const std::size_t digits = std::max<std::size_t>(2, std::to_string(named).size());
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < named; ++i) {
        std::string number = std::to_string(i + 1);
        number.insert(0, digits - number.size(), ' ');
        entries.push_back(number + ' ' + cellText(names[i]));
    }
    return entries;
}

SongTextPage namesPage(const std::vector<std::string>& names, int scroll, std::size_t rows,
                       std::size_t width) {
    const std::vector<std::string> entries = numberedNames(names);
    std::size_t entryWidth = 0;
    for (const std::string& entry : entries)
        entryWidth = std::max(entryWidth, entry.size());
    // Entries of 25 cells at width 79 give 80 / 26 = 3 columns, so 8 rows hold 24 names.
    const std::size_t columns =
        std::max<std::size_t>(1, (width + columnGap) / (std::min(entryWidth, width) + columnGap));
    const std::size_t perPage = rows * columns;
    const std::size_t pages = std::max<std::size_t>(1, (entries.size() + perPage - 1) / perPage);
    // The scroll is rounded down to a page's start: with 8 rows, 8 to 15 mean the second page, and
    // anything past the last page means the last.
    const std::size_t page = std::min(static_cast<std::size_t>(std::max(scroll, 0)) / rows, pages - 1);
    SongTextPage shown;
    shown.scroll = static_cast<int>(page * rows);
    shown.lastScroll = static_cast<int>((pages - 1) * rows);
    const std::size_t first = page * perPage;
    const std::size_t count = std::min(perPage, entries.size() - std::min(first, entries.size()));
    // A page that is not full keeps its columns short rather than its last one.
    const std::size_t height = (count + columns - 1) / columns;
    shown.rows.resize(height);
    for (std::size_t i = 0; i < count; ++i) {
        // Entries run down the columns: 7 entries in 3 columns make 3 rows, the first holding
        // entries 0, 3 and 6.
        std::string& row = shown.rows[i % height];
        if (!row.empty()) row.resize(row.size() + columnGap, ' ');
        std::string entry = entries[first + i].substr(0, width);
        if (i + height < count) entry.resize(std::min(entryWidth, width), ' ');
        row += entry;
    }
    for (std::string& row : shown.rows)
        row.erase(row.find_last_not_of(' ') + 1);
    return shown;
}

} // namespace

std::string cellText(std::string_view utf8) {
    return withoutControls(platform::codePageName(utf8));
}

std::string withoutControls(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    return text;
}

std::string fitted(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

std::string subsongLabel(int subsong, int count) {
    if (count <= 1) return {};
    return "subsong " + std::to_string(subsong + 1) + " of " + std::to_string(count);
}

std::vector<SongText> songTextsOf(const SongInfo& info) {
    std::vector<SongText> texts;
    // The width does not matter here, only whether any row is left.
    if (!messageRows(info.message, 80).empty()) texts.push_back(SongText::message);
    for (const SongText list : {SongText::instruments, SongText::samples})
        if (std::any_of(namesOf(info, list).begin(), namesOf(info, list).end(),
                        [](const std::string& name) { return !blank(name); }))
            texts.push_back(list);
    return texts;
}

SongText nextSongText(const SongInfo& info, SongText current) {
    const std::vector<SongText> texts = songTextsOf(info);
    const auto at = std::find(texts.begin(), texts.end(), current);
    // A text the song lacks leads to its first one; with no texts at all, current comes back
    // unchanged.
    if (at == texts.end()) return texts.empty() ? current : texts.front();
    return std::next(at) == texts.end() ? texts.front() : *std::next(at);
}

SongTextPage songTextPage(const SongInfo& info, SongText text, int scroll, int rows, int width) {
    // At least 1 of each: namesPage divides by the rows, and messageRows steps by the width.
    const auto rowCount = static_cast<std::size_t>(std::max(rows, 1));
    const auto cells = static_cast<std::size_t>(std::max(width, 1));
    if (text != SongText::message) return namesPage(namesOf(info, text), scroll, rowCount, cells);
    const std::vector<std::string> all = messageRows(info.message, cells);
    SongTextPage page;
    // 20 rows on a page of 8 scroll to 12 at most, so the last page stays full.
    page.lastScroll = static_cast<int>(all.size() > rowCount ? all.size() - rowCount : 0);
    page.scroll = std::clamp(scroll, 0, page.lastScroll);
    const auto first = static_cast<std::size_t>(page.scroll);
    page.rows.assign(all.begin() + static_cast<std::ptrdiff_t>(first),
                     all.begin() + static_cast<std::ptrdiff_t>(std::min(first + rowCount, all.size())));
    return page;
}

} // namespace player
