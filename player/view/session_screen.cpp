#include "player/view/session_screen.h"

#include "console/text_console.h"
#include "player/view/info_rows.h"
#include "player/view/song_text.h"

#include <algorithm>

namespace player {

namespace {

using Clock = std::chrono::steady_clock;

// The screen is looked at 10 times a second, and 25 times with the pattern, whose rows move
// faster than the figures, and drawn when something on it changed; between those moments,
// and whenever paused, the main thread sleeps in one wait for a key, a signal, news of the
// engine or the next moment due.
constexpr auto frameInterval = std::chrono::milliseconds(100);
constexpr auto patternFrameInterval = std::chrono::milliseconds(40);
// The meters move more calmly than the pattern: new levels every meterInterval, a meter
// rising at once and falling half a cell a step, which is also what keeps 32 busy channels
// from flooding the terminal.
constexpr auto meterInterval = std::chrono::milliseconds(100);
constexpr float meterFall = 0.5f / 7; // a cell in two steps

std::vector<std::string> noDeviceNotice(const std::string& reason) {
    return {"No sound (" + reason + "); the song plays on silently.",
            "Install pipewire-alsa or pulseaudio, join group audio, or set VORN_PLAYER."};
}

// The device worked until now: installing something would not help.
std::vector<std::string> lostDeviceNotice(const std::string& reason) {
    return {"Sound stopped (" + reason + "); the song plays on silently.",
            "Check the sound device or server, then play the song again."};
}

std::vector<std::string> noticeOf(const SessionView& session) {
    if (session.song.device == DeviceStatus::noDevice)
        return noDeviceNotice(session.song.deviceFailure);
    if (session.song.device == DeviceStatus::lost)
        return lostDeviceNotice(session.song.deviceFailure);
    return session.notice;
}

void updateMeters(SessionView& session) {
    std::vector<float>& shown = session.view.levels;
    shown.resize(session.song.levels.size());
    if (session.song.paused) {
        std::fill(shown.begin(), shown.end(), 0.0f);
        return;
    }
    const Clock::time_point now = Clock::now();
    if (now < session.nextMeters) return;
    session.nextMeters = now + meterInterval;
    const std::vector<float>& levels = session.song.levels;
    for (std::size_t i = 0; i < shown.size(); ++i)
        shown[i] = std::max(levels[i], shown[i] - meterFall);
}

// A new song: its words from their start, its meters from nothing, the screen whole.
void followSong(SessionView& session) {
    if (session.songNumber == session.song.songNumber || !session.song.info) return;
    session.songNumber = session.song.songNumber;
    session.textRows = textRowsForSong(session.textRows, *session.song.info);
    session.list.playing = session.song.playingEntry;
    setEntryFacts(session.list, session.song.playingEntry, songFacts(*session.song.info));
    session.view.levels.assign(session.song.levels.size(), 0.0f);
    session.shown.reset();
}

TextRowsShown textRowsNow(SessionView& session) {
    switch (session.textRows.pane) {
    case RowsPane::list:
        return listRowsOf(session.list, listRowCount, textRowWidth);
    case RowsPane::info:
        if (!session.song.info) return {};
        return infoRowsOf(*session.song.info, textRowCount, textRowWidth);
    default:
        return textRowsOf(session.textRows, session.song, textRowCount, textRowWidth);
    }
}

void updateView(SessionView& session) {
    followSong(session);
    const EngineSnapshot& song = session.song;
    NowPlaying& view = session.view;
    std::vector<std::string> notice = noticeOf(session);
    std::vector<std::string> paneKeys;
    if (session.textRows.pane == RowsPane::list) paneKeys = listKeyLines(session.list);
    if (view.shownName != song.shownName || view.hostPath != song.hostPath ||
        view.skipped != song.skipped || view.notice != notice || view.paneKeys != paneKeys)
        session.shown.reset(); // rows that only a whole drawing changes
    view.paneKeys = std::move(paneKeys);
    view.shownName = song.shownName;
    view.hostPath = song.hostPath;
    view.skipped = song.skipped;
    view.notice = std::move(notice);
    view.info = song.info.get();
    view.position = song.position;
    view.subsong = subsongLabel(song.subsong, song.subsongCount);
    view.muted = song.muted;
    TextRowsShown text = textRowsNow(session);
    view.textTitle = std::move(text.title);
    view.textRows = std::move(text.rows);
    view.markedTextRow = text.markedRow;
    updateMeters(session);
    view.gainMillibel = song.gainMillibel;
    view.controls = song.controls;
    view.paused = song.paused;
    view.level = song.level;
    view.songEnd = song.songEnd;
}

// The whole screen the first time and after a notice; only the figures' rows after that.
void draw(console::TextConsole& console, SessionView& session) {
    if (session.shown)
        drawNowPlayingFigures(console, session.view);
    else
        drawNowPlaying(console, session.view);
    session.shown = shownFigures(session.view);
    console::flushScreen(console);
}

} // namespace

void redraw(console::TextConsole& console, SessionView& session) {
    updateView(session);
    draw(console, session);
}

void redrawIfChanged(console::TextConsole& console, SessionView& session, bool now) {
    const Clock::time_point time = Clock::now();
    if (!now && time < session.nextDraw) return;
    session.nextDraw =
        time + (showsPattern(session.textRows) ? patternFrameInterval : frameInterval);
    updateView(session);
    if (session.shown && *session.shown == shownFigures(session.view)) return;
    draw(console, session);
}

int msUntilNextFrame(const SessionView& session) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(session.nextDraw - Clock::now());
    return static_cast<int>(std::max<std::int64_t>(left.count() + 1, 0));
}

bool frameDue(const SessionView& session) {
    return Clock::now() >= session.nextDraw;
}

void showNotice(SessionView& session, std::vector<std::string> notice) {
    session.notice = std::move(notice);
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
