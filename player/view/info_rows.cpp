/*
 * Turns a song's facts into plain rows of text with a title, ready for the screen's text rows.
 * infoRowsOf appends labelled lines in a fixed order, wraps the subsongs' lengths after them, and
 * last of all cuts the result to the width and the number of rows asked for. It keeps no state and
 * draws nothing.
 */
#include "player/view/info_rows.h"

#include "player/view/now_playing_screen.h"
#include "player/view/song_text.h"

#include <algorithm>

namespace player {

namespace {

// "1,234,567": a size read at a glance.
std::string grouped(std::size_t number) {
    std::string digits = std::to_string(number);
    // Works from the right, so that a comma put in does not shift the places still to come:
    // 1234567 becomes 1234,567 at place 4, then 1,234,567 at place 1.
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

std::string labelled(const std::string& label, const std::string& value) {
    return fitted(label, 12) + value;
}

} // namespace

TextRowsShown infoRowsOf(const SongInfo& info, int rows, int width) {
    TextRowsShown shown;
    shown.title = "Info";
    std::vector<std::string>& out = shown.rows;
    const auto cells = static_cast<std::size_t>(std::max(width, 1));
    out.push_back(labelled("File size:", grouped(info.bytes) + " bytes"));
    out.push_back(
        labelled("Format:", cellText(info.format) +
                                (info.type.empty() ? "" : " (" + cellText(info.type) + ")")));
    out.push_back(
        labelled("Tracker:", info.tracker.empty() ? "(not said)" : cellText(info.tracker)));
    if (!info.artist.empty()) out.push_back(labelled("Artist:", cellText(info.artist)));
    out.push_back(labelled("Orders:", std::to_string(info.orders)) +
                  "   Patterns: " + std::to_string(info.patterns) +
                  "   Instruments: " + std::to_string(info.instrumentNames.size()) +
                  "   Samples: " + std::to_string(info.sampleNames.size()));
    // The subsongs side by side, as many a row as fit, on the rows that are left.
    const std::size_t count = info.subsongSeconds.size();
    std::string row = labelled(count == 1 ? "Subsong:" : "Subsongs:", "");
    for (std::size_t i = 0; i < count; ++i) {
        const std::string one =
            std::to_string(i + 1) + " " + clockText(info.subsongSeconds[i]) + "   ";
        // Each piece ends in three blanks that may hang over the edge, hence cells + 3; the cut
        // below takes them off. A row that holds just its 12 label cells takes the piece however
        // long it is, so no label is left on a row without one.
        if (row.size() + one.size() > cells + 3 && row.size() > 12) {
            out.push_back(row);
            row = std::string(12, ' ');
        }
        row += one;
    }
    out.push_back(row);
    for (std::string& line : out)
        if (line.size() > cells) line.resize(cells);
    if (out.size() > static_cast<std::size_t>(std::max(rows, 0)))
        out.resize(static_cast<std::size_t>(std::max(rows, 0)));
    return shown;
}

} // namespace player
