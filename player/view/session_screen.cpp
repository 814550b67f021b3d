#include "player/view/session_screen.h"

#include "console/text_console.h"
#include "player/view/song_text.h"

#include <algorithm>

namespace player {

namespace {

// The screen is looked at about 25 times a second and drawn when something on it changed;
// between those moments, and whenever paused, vorn sleeps in one wait for a key, a signal,
// the sound thread or the next moment due.
constexpr auto redrawInterval = std::chrono::milliseconds(40);
// The meters move more calmly than the clock is looked at: new levels every meterInterval,
// a meter rising at once and falling half a cell a step, which is also what keeps 32 busy
// channels from flooding the terminal.
constexpr auto meterInterval = std::chrono::milliseconds(100);
constexpr float meterFall = 0.5f / 7; // a cell in two steps

void updateMeters(PlaySession& session) {
    std::vector<float>& shown = session.view.levels;
    if (session.paused) {
        std::fill(shown.begin(), shown.end(), 0.0f);
        return;
    }
    const Clock::time_point now = Clock::now();
    if (now < session.nextMeters) return;
    session.nextMeters = now + meterInterval;
    const std::vector<float> levels = channelLevels(session.song);
    for (std::size_t i = 0; i < shown.size() && i < levels.size(); ++i)
        shown[i] = std::max(levels[i], shown[i] - meterFall);
}

// The subsong, the muted channels and the text rows, as they are now.
void updateSongView(PlaySession& session) {
    const Song& song = session.song;
    NowPlaying& view = session.view;
    view.subsong = subsongLabel(song);
    view.muted.resize(view.levels.size());
    for (std::size_t i = 0; i < view.muted.size(); ++i)
        view.muted[i] = channelMuted(song, static_cast<int>(i));
    TextRowsShown text =
        textRowsOf(session.textRows, song, view.position, textRowCount, textRowWidth);
    view.textTitle = std::move(text.title);
    view.textRows = std::move(text.rows);
    view.markedTextRow = text.markedRow;
}

void updateView(PlaySession& session) {
    session.view.position = songPosition(session.song);
    updateSongView(session);
    updateMeters(session);
    session.view.gainMillibel = session.song.gainMillibel;
    session.view.paused = session.paused;
}

// The whole screen the first time and after a notice; only the figures' rows after that.
void draw(console::TextConsole& console, PlaySession& session) {
    if (session.shown)
        drawNowPlayingFigures(console, session.view);
    else
        drawNowPlaying(console, session.view);
    session.shown = shownFigures(session.view);
    console::flushScreen(console);
}

} // namespace

void redraw(console::TextConsole& console, PlaySession& session) {
    updateView(session);
    draw(console, session);
}

void redrawIfChanged(console::TextConsole& console, PlaySession& session, bool now) {
    const Clock::time_point time = Clock::now();
    if (!now && time < session.nextDraw) return;
    session.nextDraw = time + redrawInterval;
    updateView(session);
    if (session.shown && *session.shown == shownFigures(session.view)) return;
    draw(console, session);
}

void showNotice(PlaySession& session, std::vector<std::string> notice) {
    session.view.notice = std::move(notice);
    session.shown.reset();
}

void leaveScreen(console::TextConsole& console) {
    console::setColour(console, 7, 0);
    for (const int row : {console::screenRows - 1, console::screenRows}) {
        console::locate(console, row, 1);
        console::putText(console, std::string(console::screenColumns, ' '));
    }
    console::locate(console, console::screenRows, 1, 1);
}

} // namespace player
