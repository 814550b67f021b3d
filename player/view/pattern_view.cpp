/*
 * Lays the pattern's cells out as text rows no wider than asked. It first works out how many whole
 * channel columns fit beside the row numbers, then takes the first channel back if columns would
 * stay empty, and last builds each line that has cells. The view carries the first channel really
 * used, not the one asked for.
 */
#include "player/view/pattern_view.h"

#include <algorithm>

namespace player {

PatternView patternView(const PatternCells& cells, int channels, int firstChannel, int width) {
    PatternView view;
    const int count = std::max(static_cast<int>(cells.lines.size()), 1);
    view.rows.resize(static_cast<std::size_t>(count));
    // With 8 lines this is 3: three rows above, four below.
    view.playingRow = (count - 1) / 2;
    if (cells.patternRows <= 0 || channels <= 0) return view;

    const int digits = std::max(2, static_cast<int>(std::to_string(cells.patternRows - 1).size()));
    const auto numberWidth = static_cast<std::size_t>(digits) + 1; // and the mark
    const std::size_t cellWidth = cells.cellWidth;
    const auto columns = static_cast<std::size_t>(std::max(width, 0));
    // With 64 rows, width 79 and 13-cell columns, 76 cells are free and 77 / 14 gives 5 columns;
    // the added 1 stands for the blank the last column does not need.
    const std::size_t free = columns > numberWidth ? columns - numberWidth : 0;
    // The cells stand one blank apart, the first right after the mark.
    const int fitting = std::max(1, static_cast<int>((free + 1) / (cellWidth + 1)));
    view.firstChannel = std::clamp(firstChannel, 0, std::max(channels - fitting, 0));
    view.channelsShown = std::min(fitting, channels - view.firstChannel);

    for (int line = 0; line < count; ++line) {
        const std::vector<std::string>& lineCells = cells.lines[static_cast<std::size_t>(line)];
        if (lineCells.empty()) continue;
        std::string text = std::to_string(cells.row - view.playingRow + line);
        // A number longer than digits would wrap this unsigned subtraction.
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), ' ');
        text += line == view.playingRow ? '>' : ' ';
        for (int channel = view.firstChannel; channel < view.firstChannel + view.channelsShown;
             ++channel) {
            std::string cell = static_cast<std::size_t>(channel) < lineCells.size()
                                   ? lineCells[static_cast<std::size_t>(channel)]
                                   : std::string();
            cell.resize(cellWidth, ' ');
            text += (channel == view.firstChannel ? "" : " ") + cell;
        }
        // One column is kept even when it does not fit, so the row is cut here.
        text.resize(std::min(text.size(), columns));
        view.rows[static_cast<std::size_t>(line)] = text;
    }
    return view;
}

} // namespace player
