/*
 * Copies the decoder's current figures into an EngineSnapshot, then lets the reader swap in those
 * of the block being heard. takeSongFigures asks the decoder, so it must run where the decoder may
 * be used; takeHeardFigures works from the snapshot alone. The pattern's cells cost one library
 * call each, so they are formatted again only when the pattern, the row or the number of lines
 * differs from what the snapshot holds.
 */
#include "player/engine/song_snapshot.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>

namespace player {

namespace {

std::string cellOf(openmpt_module* module, int pattern, int row, int channel) {
    const char* text =
        openmpt_module_format_pattern_row_channel(module, pattern, row, channel, 0, 0);
    if (!text) return {};
    std::string cell(text);
    // The library allocated the text, so it is copied first and given back through the library's
    // own free function.
    openmpt_free_string(text);
    return cell;
}

} // namespace

PatternCells patternCells(const Song& song, const SongPosition& at, int lines) {
    PatternCells cells;
    cells.pattern = at.pattern;
    cells.row = at.row;
    if (lines <= 0) return cells;
    openmpt_module* module = decoderOf(song);
    // Sized before the checks below: for a pattern without rows the result still has the asked
    // number of lines, so cellsShow accepts it and it is not built again at each call.
    cells.lines.resize(static_cast<std::size_t>(lines));
    const int patternRows = openmpt_module_get_pattern_num_rows(module, at.pattern);
    const int channels = song.info.channels;
    if (patternRows <= 0 || channels <= 0) return cells;
    cells.patternRows = patternRows;
    cells.cellWidth = std::max<std::size_t>(cellOf(module, at.pattern, 0, 0).size(), 1);
    const int playingLine = (lines - 1) / 2;
    for (int line = 0; line < lines; ++line) {
        const int row = at.row - playingLine + line;
        if (row < 0 || row >= patternRows) continue;
        std::vector<std::string>& out = cells.lines[static_cast<std::size_t>(line)];
        for (int channel = 0; channel < channels; ++channel)
            out.push_back(cellOf(module, at.pattern, row, channel));
    }
    return cells;
}

bool cellsShow(const PatternCells& cells, const SongPosition& at, int lines) {
    return cells.pattern == at.pattern && cells.row == at.row &&
           cells.lines.size() == static_cast<std::size_t>(std::max(lines, 0));
}

void takeSongFigures(EngineSnapshot& snapshot, const Song& song, int patternLines) {
    snapshot.position = songPosition(song);
    snapshot.levels = channelLevels(song);
    snapshot.muted.resize(snapshot.levels.size());
    for (std::size_t i = 0; i < snapshot.muted.size(); ++i)
        snapshot.muted[i] = channelMuted(song, static_cast<int>(i));
    snapshot.subsong = currentSubsong(song);
    snapshot.subsongCount = subsongCount(song);
    snapshot.gainMillibel = song.gainMillibel;
    snapshot.controls = song.controls;
    // The position must be taken by now, as it is what the held cells are compared with.
    if (!cellsShow(snapshot.pattern, snapshot.position, patternLines))
        snapshot.pattern = patternCells(song, snapshot.position, patternLines);
}

void takeHeardFigures(EngineSnapshot& snapshot, std::chrono::steady_clock::time_point now) {
    if (snapshot.timeline.empty() || snapshot.heard.at == std::chrono::steady_clock::time_point{})
        return;
    const std::uint64_t heard = frameHeardAt(snapshot.heard, snapshot.paused, now);
    // The last block begun by the heard frame wins: with blocks at 0, 1024 and 2048 and frame 1500
    // heard, the one at 1024. Before the first block's frame, the oldest stands in.
    const BlockFigures* shown = &snapshot.timeline.front();
    for (const BlockFigures& block : snapshot.timeline)
        if (block.frame <= heard) shown = &block;
    snapshot.position = shown->position;
    snapshot.levels = shown->levels;
    // A block rendered without cells does not wipe out cells the snapshot already has.
    if (!shown->pattern.lines.empty() || snapshot.pattern.lines.empty())
        snapshot.pattern = shown->pattern;
}

} // namespace player
