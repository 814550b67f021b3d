#include "player/view/pattern_view.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>

namespace player {

namespace {

std::string cellOf(openmpt_module* module, int pattern, int row, int channel) {
    const char* text = openmpt_module_format_pattern_row_channel(module, pattern, row, channel, 0, 0);
    if (!text) return {};
    std::string cell(text);
    openmpt_free_string(text);
    return cell;
}

} // namespace

PatternView patternView(const Song& song, const SongPosition& at, int firstChannel, int rows,
                        int width) {
    openmpt_module* module = decoderOf(song);
    PatternView view;
    const int count = std::max(rows, 1);
    view.rows.resize(static_cast<std::size_t>(count));
    view.playingRow = (count - 1) / 2;
    const int patternRows = openmpt_module_get_pattern_num_rows(module, at.pattern);
    const int channels = song.info.channels;
    if (patternRows <= 0 || channels <= 0) return view;

    const int digits = std::max(2, static_cast<int>(std::to_string(patternRows - 1).size()));
    const auto numberWidth = static_cast<std::size_t>(digits) + 1; // and the mark
    // Every cell of a format is as wide as the first: the decoder writes each field whole.
    const std::size_t cellWidth = std::max<std::size_t>(cellOf(module, at.pattern, 0, 0).size(), 1);
    const auto cells = static_cast<std::size_t>(std::max(width, 0));
    const std::size_t free = cells > numberWidth ? cells - numberWidth : 0;
    // The cells stand one blank apart, the first right after the mark.
    const int fitting = std::max(1, static_cast<int>((free + 1) / (cellWidth + 1)));
    view.firstChannel = std::clamp(firstChannel, 0, std::max(channels - fitting, 0));
    view.channelsShown = std::min(fitting, channels - view.firstChannel);

    for (int line = 0; line < count; ++line) {
        const int row = at.row - view.playingRow + line;
        if (row < 0 || row >= patternRows) continue;
        std::string text = std::to_string(row);
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), ' ');
        text += line == view.playingRow ? '>' : ' ';
        for (int channel = view.firstChannel; channel < view.firstChannel + view.channelsShown;
             ++channel) {
            std::string cell = cellOf(module, at.pattern, row, channel);
            cell.resize(cellWidth, ' ');
            text += (channel == view.firstChannel ? "" : " ") + cell;
        }
        text.resize(std::min(text.size(), cells));
        view.rows[static_cast<std::size_t>(line)] = text;
    }
    return view;
}

} // namespace player
