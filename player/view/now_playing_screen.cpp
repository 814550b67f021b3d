/*
 * Draws the player's screen in fixed rows, from a NowPlaying that describes the moment.
 * drawNowPlaying paints the whole of it: title, file facts, notices and keys, with
 * drawNowPlayingFigures called in between for the parts that move. That one can also run alone
 * over a screen already drawn, and puts the console's cursor back afterwards. shownFigures reduces
 * the view to what the eye can tell apart, such as whole seconds and full bar cells, and supplies
 * the bars and mutes that are drawn. Both drawing functions and shownFigures follow view.info, so
 * it must point to a song.
 */
#include "player/view/now_playing_screen.h"

#include "console/screen_cell.h"
#include "console/text_console.h"
#include "player/view/song_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace player {

namespace {

// The loader's look: light grey on black, a blue title bar, white field names.
constexpr int textColour = 7;
constexpr int labelColour = 15;
constexpr int barColour = 1;
constexpr int noticeColour = 14;
constexpr int meterColour = 10;
constexpr int keyColour = 0;
constexpr int keyBackground = 7;

constexpr int titleRow = 1;
constexpr int fileRow = 2;
constexpr int songRow = 3;
constexpr int formatRow = 4;
constexpr int textTopRow = 6; // the song's words or its pattern
// The rule below the text rows stands at textTopRow + textRowCount, so textRowCount can be 8 at
// most before that rule meets this row.
constexpr int positionRow = 15;
constexpr int timeRow = 16;
constexpr int stateRow = 17;
constexpr int meterTopRow = 18;
// Eight meters of ten cells fill 80 columns. With 32 meters they take rows 18 to 21 and end just
// above the notices; more rows would run into them.
constexpr int metersPerRow = 8;
constexpr int noticeRow = 22;
constexpr int keysRow = 24; // and the row below
constexpr int mutedColour = 8;
constexpr int markedColour = 15;
constexpr int markedBackground = 1;
static_assert(meterCount <= 32, "a bit a meter in ShownFigures::mutedMeters");

constexpr char fullBlock = static_cast<char>(219);
constexpr char lightShade = static_cast<char>(176);
constexpr char horizontalLine = static_cast<char>(196);

// A long path loses its beginning, where the folders everyone has are.
std::string tailFitted(const std::string& text, std::size_t width) {
    if (text.size() <= width) return fitted(text, width);
    // The dots count towards the width: at 70 cells, a path of 100 keeps its last 67 characters.
    // The width must be at least 3.
    return "..." + text.substr(text.size() - (width - 3));
}

void putRow(console::TextConsole& console, int row, const std::string& text, int foreground,
            int background = 0) {
    console::locate(console, row, 1);
    console::setColour(console, foreground, background);
    // Fitted to the full row, so that a shorter text also covers what a longer one left there and
    // the background colour reaches the edge.
    console::putText(console, fitted(text, console::screenColumns));
}

void putLabelled(console::TextConsole& console, int row, std::string_view label,
                 const std::string& value) {
    console::locate(console, row, 1);
    console::setColour(console, labelColour, 0);
    console::putText(console, label);
    console::setColour(console, textColour, 0);
    console::putText(console, fitted(value, console::screenColumns - label.size()));
}

// The text rows, under a line that says what they show and, at its right, the controls
// that are not at their defaults.
void drawTextRows(console::TextConsole& console, const NowPlaying& view) {
    const std::string line(console::screenColumns, horizontalLine);
    std::string title =
        view.textTitle.empty() ? line : line.substr(0, 2) + " " + view.textTitle + " " + line;
    title.resize(console::screenColumns);
    if (const std::string controls = controlsText(view.controls); !controls.empty()) {
        const std::string shown = " " + controls + " ";
        // The controls end two cells before the edge, and the line closes the row. In 80 columns "
        // Pitch 1.50 " takes 12 cells and starts at 80 - 2 - 12 = 66, over whatever of the title
        // reaches that far.
        const std::size_t at = console::screenColumns - 2 - shown.size();
        title = title.substr(0, at) + shown + line.substr(0, 2);
    }
    putRow(console, textTopRow - 1, title, 8);
    for (int i = 0; i < textRowCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const std::string row = at < view.textRows.size() ? " " + view.textRows[at] : "";
        if (i == view.markedTextRow)
            putRow(console, textTopRow + i, row, markedColour, markedBackground);
        else
            putRow(console, textTopRow + i, row, textColour);
    }
}

// The keys of the song and of the text rows, above the keys that were always there.
constexpr const char* songKeys = " N P Song  M End  < > Subsong  1-0 * Mute  ";
// Kept apart from the song's keys because these also work while a WAV file is written. With the
// song's and the sound keys the row comes to 78 cells, so little can be added before an 80-column
// row cuts it.
constexpr const char* textKeys = "Tab V [ ] Text  E List";
// F3 to F9: the tempo, the pitch, the stereo separation and the filter (session_keys.cpp).
constexpr const char* soundKeys = "  F3-F9 Sound";

constexpr std::size_t meterCells = 7;
constexpr std::size_t timeLabelCells = 16;
constexpr std::size_t timeBarCells = console::screenColumns - timeLabelCells;

std::size_t barCells(double fraction, std::size_t width) {
    return static_cast<std::size_t>(std::clamp(fraction, 0.0, 1.0) * static_cast<double>(width));
}

// full must not exceed width, or the unsigned subtraction wraps; barCells gives no more than the
// width it was passed.
std::string bar(std::size_t full, std::size_t width) {
    return std::string(full, fullBlock) + std::string(width - full, lightShade);
}

int shownMeters(const NowPlaying& view) {
    return std::min<int>(static_cast<int>(view.levels.size()), meterCount);
}

void drawMeters(console::TextConsole& console, const NowPlaying& view, const ShownFigures& figures) {
    const int meters = shownMeters(view);
    // A whole division: meterCount must be a multiple of metersPerRow, or the meters of the last,
    // partly filled row would not be drawn.
    for (int row = 0; row < meterCount / metersPerRow; ++row) {
        console::locate(console, meterTopRow + row, 1);
        for (int column = 0; column < metersPerRow; ++column) {
            const int meter = row * metersPerRow + column;
            // Places without a channel are blanked, so that meters of an earlier song with more
            // channels do not stay on the screen.
            if (meter >= meters) {
                console::setColour(console, textColour, 0);
                console::putText(console, std::string(10, ' '));
                continue;
            }
            char number[4];
            std::snprintf(number, sizeof number, "%02d", meter + 1);
            console::setColour(console, textColour, 0);
            console::putText(console, number);
            if (figures.mutedMeters >> meter & 1) {
                console::setColour(console, mutedColour, 0);
                // Eight cells, as many as the bar of 7 and its blank, so the meters to the right
                // keep their columns.
                console::putText(console, " muted  ");
                continue;
            }
            console::setColour(console, meterColour, 0);
            console::putText(console,
                             bar(figures.meters[static_cast<std::size_t>(meter)], meterCells) + " ");
        }
    }
}

// After the state, in the room the end mode leaves: "Level -3.2 dB", or "Level: unmeasured"
// while the song plays at 0 dB until it is measured.
std::string levelText(const LevelShown& level) {
    if (!level.on) return "";
    if (!level.measured) return "  Level: unmeasured";
    char text[32];
    std::snprintf(text, sizeof text, "  Level %+.1f dB", level.millibel / 100.0);
    return text;
}

} // namespace

std::string controlsText(const PlayControls& controls) {
    const PlayControls defaults;
    std::string text;
    char part[32];
    // Reads the text that the snprintf just before has put in part, so each pair must stay
    // together and in this order. The controls are compared as steps and numbers, not as the
    // rounded text.
    const auto add = [&](bool shown) {
        if (shown) text += (text.empty() ? "" : "  ") + std::string(part);
    };
    std::snprintf(part, sizeof part, "Tempo %.2f", stepsFactor(controls.tempoSteps));
    add(controls.tempoSteps != defaults.tempoSteps);
    std::snprintf(part, sizeof part, "Pitch %.2f", stepsFactor(controls.pitchSteps));
    add(controls.pitchSteps != defaults.pitchSteps);
    std::snprintf(part, sizeof part, "Stereo %d%%", controls.stereoPercent);
    add(controls.stereoPercent != defaults.stereoPercent);
    std::snprintf(part, sizeof part, "Filter %d", controls.interpolationTaps);
    add(controls.interpolationTaps != defaults.interpolationTaps);
    return text;
}

std::string clockText(double seconds) {
    // Rounds to the nearest second before splitting, so 59.6 gives 1:00 and not 0:60. Negative
    // times show as 0:00, and there are no hours: 3725 seconds is 62:05.
    const long whole = std::lround(std::max(seconds, 0.0));
    char text[24];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

ShownFigures shownFigures(const NowPlaying& view) {
    ShownFigures figures;
    // Rounded just as clockText does it, so this figure changes exactly when the time on the
    // screen does.
    figures.elapsed = std::lround(std::max(view.position.seconds, 0.0));
    figures.order = view.position.order;
    figures.pattern = view.position.pattern;
    figures.row = view.position.row;
    figures.speed = view.position.speed;
    figures.tempo = view.position.tempo;
    // A song of unknown or zero length has an empty time bar instead of a division by zero. At 60
    // of 240 seconds a quarter of the cells are full.
    const double length = view.info->seconds;
    figures.timeBar = barCells(length > 0 ? view.position.seconds / length : 0, timeBarCells);
    // More channels than meters are folded onto them, each meter showing its loudest.
    std::array<float, meterCount> folded{};
    const std::size_t meters = static_cast<std::size_t>(shownMeters(view));
    // With 32 meters, channels 1 and 33 share meter 1, and the louder level shows. Without levels
    // meters is 0, but then this loop and the next do not run, so nothing is divided by it.
    for (std::size_t i = 0; i < view.levels.size(); ++i)
        folded[i % meters] = std::max(folded[i % meters], view.levels[i]);
    for (std::size_t meter = 0; meter < meters; ++meter)
        figures.meters[meter] = static_cast<std::uint8_t>(barCells(folded[meter], meterCells));
    // A meter is muted when every channel it shows is.
    std::uint32_t sounding = 0;
    // A channel beyond the end of muted counts as sounding. One sounding channel sets its meter's
    // bit, whichever others share the meter.
    for (std::size_t i = 0; i < view.levels.size(); ++i)
        if (i >= view.muted.size() || !view.muted[i]) sounding |= 1u << (i % meters);
    // The mask keeps the bits of the meters in use. With 4 meters and channel 2 muted, sounding is
    // 1101 in binary, and its inverse within 1111 is 0010. No meters is a case of its own, because
    // shifting 32 bits by 32 is undefined.
    figures.mutedMeters = meters == 0 ? 0 : ~sounding & (0xffffffffu >> (32 - meters));
    figures.gainMillibel = view.gainMillibel;
    figures.controls = view.controls;
    figures.paused = view.paused;
    figures.level = view.level;
    figures.subsong = view.subsong;
    figures.textTitle = view.textTitle;
    figures.textRows = view.textRows;
    figures.markedTextRow = view.markedTextRow;
    figures.songEnd = view.songEnd;
    return figures;
}

void drawNowPlayingFigures(console::TextConsole& console, const NowPlaying& view) {
    const SongInfo& info = *view.info;
    const bool writing = !view.outputPath.empty();
    const ShownFigures figures = shownFigures(view);
    // The console cursor stays where the whole screen left it, where an end puts it back.
    const int cursorRow = console.row;
    const int cursorColumn = console.column;
    drawTextRows(console, view);
    const SongPosition& at = view.position;
    char position[96];
    std::snprintf(position, sizeof position,
                  "Order %3d/%-3d  Pattern %3d  Row %2d     Speed %2d  Tempo %3d", at.order,
                  at.orderCount, at.pattern, at.row, at.speed, at.tempo);
    // Fixed field widths hold each figure in its place as the numbers grow; the subsong comes last
    // because its length varies.
    putRow(console, positionRow, position + (view.subsong.empty() ? "" : "   " + view.subsong),
           textColour);
    const std::string times = clockText(at.seconds) + " / " + clockText(info.seconds) + "  ";
    console::locate(console, timeRow, 1);
    console::setColour(console, labelColour, 0);
    // Cut or filled to 16 cells, so the bar after it begins at the same column whatever the times
    // are.
    console::putText(console, fitted(times, timeLabelCells));
    console::setColour(console, meterColour, 0);
    console::putText(console, bar(figures.timeBar, timeBarCells));

    char state[64];
    if (writing)
        std::snprintf(state, sizeof state, "Writing the song to a WAV file");
    else
        std::snprintf(state, sizeof state, "%-8s  Volume %+.1f dB", view.paused ? "Paused" : "Playing",
                      view.gainMillibel / 100.0);
    // This fills the whole row, so it must come before the end mode, which is written over its
    // right part. The state's padding to 8 cells keeps the volume in place between "Paused" and
    // "Playing".
    putRow(console, stateRow, state + levelText(view.level), view.paused ? noticeColour : textColour);
    if (!writing) {
        // The end mode at the row's right, out of the way of the state's colour.
        char songEnd[48];
        const int width = std::snprintf(songEnd, sizeof songEnd, "At the end: %s",
                                        songEndName(view.songEnd).c_str());
        // Columns count from 1: in 80 columns a text of 18 cells starts at 63 and ends at 80.
        console::locate(console, stateRow, console::screenColumns - width + 1);
        console::setColour(console, textColour, 0);
        console::putText(console, songEnd);
    }
    drawMeters(console, view, figures);
    console.row = cursorRow;
    console.column = cursorColumn;
}

void drawNowPlaying(console::TextConsole& console, const NowPlaying& view) {
    const SongInfo& info = *view.info;
    const bool writing = !view.outputPath.empty();
    putRow(console, titleRow,
           std::string(writing ? " vorn - writing " : " vorn - now playing ") + withoutControls(view.shownName),
           labelColour, barColour);
    // The label takes 10 cells, which leaves the path 70 of an 80-column row. Shortening it to
    // that here keeps putLabelled from cutting off its end, the file's name.
    putLabelled(console, fileRow, "File:     ", tailFitted(cellText(view.hostPath), 70));
    putLabelled(console, songRow, "Title:    ",
                info.title.empty() ? "(untitled)" : cellText(info.title));
    char channels[32];
    std::snprintf(channels, sizeof channels, "   Channels: %d", info.channels);
    // The format is fitted to 50 cells so that the channel count has the same column for every
    // song.
    putLabelled(console, formatRow, "Format:   ",
                fitted(cellText(info.format), 50) + channels);
    // The rule under the text rows gives way to the line that says which entries were passed
    // over, until the next song.
    if (view.skipped.empty())
        putRow(console, textTopRow + textRowCount, std::string(console::screenColumns, horizontalLine), 8);
    else
        putRow(console, textTopRow + textRowCount, withoutControls(view.skipped), noticeColour);

    // Called before the notices and keys are drawn; it returns the cursor to where the row above
    // left it, and the rows below set their own places.
    drawNowPlayingFigures(console, view);
    for (int i = 0; i < 2; ++i) {
        const auto line = static_cast<std::size_t>(i);
        // A missing notice line is drawn empty, which wipes the one shown before.
        putRow(console, noticeRow + i, line < view.notice.size() ? view.notice[line] : "",
               noticeColour);
    }
    // A pane with its own pair of key lines, as listKeyLines makes them, replaces both key rows.
    // Any other number of lines is ignored and the song's keys show.
    if (view.paneKeys.size() == 2) {
        for (int i = 0; i < 2; ++i)
            putRow(console, keysRow + i, view.paneKeys[static_cast<std::size_t>(i)], keyColour,
                   keyBackground);
        return;
    }
    // While writing, the keys for the song and its sound are left out, and the row below offers
    // only to stop.
    putRow(console, keysRow,
           writing ? std::string(" ") + textKeys : std::string(songKeys) + textKeys + soundKeys,
           keyColour, keyBackground);
    const std::string leftRight{static_cast<char>(27), static_cast<char>(26)};
    const std::string keys =
        writing ? " Esc Stop writing"
                : std::string(" Space Pause  ") + leftRight + " 5 s  , . 1 s  ^" + leftRight +
                      " 30 s  " + static_cast<char>(24) + static_cast<char>(25) +
                      " Order  + - Vol  L Level  Esc Back";
    putRow(console, keysRow + 1, keys, keyColour, keyBackground);
}

} // namespace player
