#include "player/play_song.h"

#include "console/text_console.h"
#include "platform/terminal/scan_codes.h"
#include "platform/terminal/write_all.h"
#include "player/now_playing_screen.h"
#include "player/sound_device.h"
#include "player/sound_thread.h"
#include "player/display_text.h"
#include "player/song_text.h"
#include "player/text_rows.h"
#include "player/unplayable.h"
#include "player/wave_file.h"
#include "player/wave_target.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace player {

namespace {

using Clock = std::chrono::steady_clock;

// The screen is looked at about 25 times a second and drawn when something on it changed;
// between those moments, and whenever paused, vorn sleeps in one wait for a key, a signal,
// the sound thread or the next moment due.
constexpr auto redrawInterval = std::chrono::milliseconds(40);
// The meters move more calmly than the clock is looked at: new levels every meterInterval,
// a meter rising at once and falling half a cell a step, which is also what keeps 32 busy
// channels from flooding the terminal.
constexpr auto meterInterval = std::chrono::milliseconds(100);
constexpr float meterFall = 0.5f / 7; // a cell in two steps
// How long a FIFO without a reader or a stream that takes nothing is waited for before the
// keys are looked at again.
constexpr int streamWaitMs = 20;
constexpr auto silentLagLimit = std::chrono::milliseconds(200);
constexpr int seekSecondsStep = 5;
constexpr int gainStep = 100; // millibel
// Blocks rendered for one hand-over to the sound thread: each hand-over wakes the player, so
// two at a time halve the wake-ups while playing.
constexpr std::size_t handOverBlocks = 2;
constexpr auto handOverTime =
    std::chrono::microseconds(handOverBlocks * renderBlockFrames * 1'000'000 / sampleRate);
// The device's buffer and the blocks waiting for it: once that much is handed over, the
// device has what it needs for a while, and the next song of the list may load.
constexpr std::size_t deviceFullFrames =
    bufferPeriods * periodFrames + 2 * handOverBlocks * renderBlockFrames;

enum class KeyAction { none, leave };

struct Player {
    Song& song;
    SoundThread& sound;
    bool paused = false;
    bool silent = false; // no device, or the device was lost: the clock paces the song
    // Without a device the song goes at the clock's pace, from this start on.
    Clock::time_point silentStart = Clock::now();
    std::uint64_t silentFrames = 0;
    NowPlaying view;
    TextRows textRows;
    std::optional<ShownFigures> shown; // as last drawn; none when the screen must be drawn
    Clock::time_point nextDraw{};
    Clock::time_point nextMeters{};
    PlayList* list = nullptr;
    SongEnd songEnd = SongEnd::backToList;
    // The next song of the list, loaded while the one before it plays; wanted once it is to
    // be looked for again.
    std::optional<ListSong> upcoming;
    bool upcomingWanted = true;
    std::size_t framesHanded = 0; // to the device since it was last silenced
};

void restartSilentClock(Player& player) {
    player.silentStart = Clock::now();
    player.silentFrames = 0;
}

std::vector<std::string> noDeviceNotice(const std::string& reason) {
    return {"No sound (" + reason + "); the song plays on silently.",
            "Install pipewire-alsa or pulseaudio, join group audio, or set VORN_PLAYER."};
}

// The device worked until now: installing something would not help.
std::vector<std::string> lostDeviceNotice(const std::string& reason) {
    return {"Sound stopped (" + reason + "); the song plays on silently.",
            "Check the sound device or server, then play the song again."};
}

// A jump in the song: what the device still holds belongs to the old place.
void jumped(Player& player) {
    if (!player.silent) silenceSound(player.sound);
    player.framesHanded = 0;
    restartSilentClock(player);
}

// < and > for the subsongs, 1-9 and 0 switching channels 1-10 off and on, * every channel
// on again: true when the key was one of them.
bool takeSongKey(Player& player, const std::string& key) {
    Song& song = player.song;
    if (key == "<" || key == ">") {
        goToSubsong(song, currentSubsong(song) + (key == "<" ? -1 : 1));
        jumped(player);
    } else if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') {
        toggleChannelMute(song, key[0] == '0' ? 9 : key[0] - '1');
    } else if (key == "*") {
        unmuteAllChannels(song);
    } else {
        return false;
    }
    return true;
}

// Loads the next song of the list ahead, at a moment the device has what it needs.
void prepareUpcoming(Player& player) {
    if (!player.upcomingWanted || player.list == nullptr) return;
    player.upcomingWanted = false;
    std::string skipped;
    player.upcoming = songAfter(*player.list, player.list->at, 1, skipped);
}

// From now on the song of the list found: the volume stays as the user set it.
void switchTo(Player& player, ListSong next) {
    const int gain = player.song.gainMillibel;
    player.song = std::move(next.song);
    setGain(player.song, gain);
    player.list->at = next.at;
    const PlayListEntry& entry = player.list->entries[player.list->order[next.at]];
    player.view.listingName = entry.listingName;
    player.view.hostPath = entry.hostPath;
    player.view.skipped = std::move(next.skipped);
    player.view.levels.assign(static_cast<std::size_t>(std::max(player.song.info.channels, 0)), 0.0f);
    player.textRows = firstTextRows(player.song.info);
    player.shown.reset();
    player.upcoming.reset();
    player.upcomingWanted = true;
}

// To the song step entries away (1 the next, -1 the previous) that plays; false, with the
// entries passed over said, when there is none.
bool goToListSong(Player& player, int step) {
    if (player.list == nullptr) return false;
    if (step > 0) prepareUpcoming(player);
    std::string skipped;
    std::optional<ListSong> next = step > 0 ? std::move(player.upcoming)
                                            : songAfter(*player.list, player.list->at, step, skipped);
    player.upcoming.reset();
    if (!next) {
        player.upcomingWanted = true;
        if (!skipped.empty()) {
            player.view.skipped = skipped;
            player.shown.reset();
        }
        return false;
    }
    switchTo(player, std::move(*next));
    return true;
}

// At the song's end, what the end mode says: true when a song plays on.
bool songGoesOn(Player& player) {
    if (player.list == nullptr) return false;
    if (player.songEnd == SongEnd::repeat) {
        seekSeconds(player.song, 0);
        return true;
    }
    if (player.songEnd == SongEnd::backToList) return false;
    return goToListSong(player, 1);
}

// N and P go through the list, M changes the end mode; true when the key was one of them.
bool handlePlayListKey(Player& player, const std::string& key) {
    if (player.list == nullptr || key.size() != 1) return false;
    const char letter = static_cast<char>(key[0] & ~0x20);
    if (letter == 'N' || letter == 'P') {
        if (goToListSong(player, letter == 'N' ? 1 : -1)) jumped(player);
        return true;
    }
    if (letter == 'M') {
        player.songEnd = nextSongEnd(player.songEnd);
        player.view.songEnd = player.songEnd;
        orderFor(*player.list, player.songEnd);
        player.upcoming.reset();
        player.upcomingWanted = true;
        return true;
    }
    return false;
}

KeyAction handleKey(Player& player, const std::string& key) {
    Song& song = player.song;
    // Ctrl+C too: in raw mode it is only a key, and the one a user tries first to stop.
    if (key == "\x1b" || key == "\r" || key == "q" || key == "Q" || key == "\x03")
        return KeyAction::leave;
    // What the text rows show is not the song: it changes while a WAV file is written too.
    if (takeTextRowsKey(player.textRows, song.info, key, textRowCount)) return KeyAction::none;
    // A WAV file holds the song as it is: a seek or a gain change would cut it up.
    if (!player.view.outputPath.empty()) return KeyAction::none;
    if (takeSongKey(player, key)) return KeyAction::none;
    if (handlePlayListKey(player, key)) return KeyAction::none;
    if (key == " ") {
        player.paused = !player.paused;
        jumped(player);
    } else if (key == "+" || key == "=") {
        setGain(song, song.gainMillibel + gainStep);
    } else if (key == "-" || key == "_") {
        setGain(song, song.gainMillibel - gainStep);
    } else if (key.size() == 2 && key[0] == '\0') {
        const double now = songPosition(song).seconds;
        switch (static_cast<std::uint8_t>(key[1])) {
        case platform::scanLeft:
            seekSeconds(song, now - seekSecondsStep);
            break;
        case platform::scanRight:
            seekSeconds(song, now + seekSecondsStep);
            break;
        case platform::scanUp:
            seekOrders(song, 1);
            break;
        case platform::scanDown:
            seekOrders(song, -1);
            break;
        case platform::scanHome:
            seekSeconds(song, 0);
            break;
        default:
            return KeyAction::none;
        }
        jumped(player);
    }
    return KeyAction::none;
}

void updateMeters(Player& player) {
    std::vector<float>& shown = player.view.levels;
    if (player.paused) {
        std::fill(shown.begin(), shown.end(), 0.0f);
        return;
    }
    const Clock::time_point now = Clock::now();
    if (now < player.nextMeters) return;
    player.nextMeters = now + meterInterval;
    const std::vector<float> levels = channelLevels(player.song);
    for (std::size_t i = 0; i < shown.size() && i < levels.size(); ++i)
        shown[i] = std::max(levels[i], shown[i] - meterFall);
}

// The subsong, the muted channels and the text rows, as they are now.
void updateSongView(Player& player) {
    const Song& song = player.song;
    NowPlaying& view = player.view;
    view.subsong = subsongLabel(song);
    view.muted.resize(view.levels.size());
    for (std::size_t i = 0; i < view.muted.size(); ++i)
        view.muted[i] = channelMuted(song, static_cast<int>(i));
    TextRowsShown text =
        textRowsOf(player.textRows, song, view.position, textRowCount, textRowWidth);
    view.textTitle = std::move(text.title);
    view.textRows = std::move(text.rows);
    view.markedTextRow = text.markedRow;
}

void updateView(Player& player) {
    player.view.position = songPosition(player.song);
    updateSongView(player);
    updateMeters(player);
    player.view.gainMillibel = player.song.gainMillibel;
    player.view.paused = player.paused;
}

// The whole screen the first time and after a notice; only the figures' rows after that.
void draw(console::TextConsole& console, Player& player) {
    if (player.shown)
        drawNowPlayingFigures(console, player.view);
    else
        drawNowPlaying(console, player.view);
    player.shown = shownFigures(player.view);
    console::flushScreen(console);
}

void redraw(console::TextConsole& console, Player& player) {
    updateView(player);
    draw(console, player);
}

// Draws the screen only when a figure on it changed since it was drawn last, at most once
// in redrawInterval unless forced by a key.
void redrawIfChanged(console::TextConsole& console, Player& player, bool now = false) {
    const Clock::time_point time = Clock::now();
    if (!now && time < player.nextDraw) return;
    player.nextDraw = time + redrawInterval;
    updateView(player);
    if (player.shown && *player.shown == shownFigures(player.view)) return;
    draw(console, player);
}

void showNotice(Player& player, std::vector<std::string> notice) {
    player.view.notice = std::move(notice);
    player.shown.reset();
}

// Keys typed so far, acted on in order; an ended input (a script's standard input without a
// terminal) leaves the song playing. Whether a key came is said in took.
KeyAction takeKeys(console::TextConsole& console, Player& player, bool& took) {
    took = false;
    for (std::string key = console::pollKey(console); !key.empty(); key = console::pollKey(console)) {
        took = true;
        if (handleKey(player, key) == KeyAction::leave) return KeyAction::leave;
    }
    return KeyAction::none;
}

// The end of a session on the screen: the key lines go, the cursor below the screen.
void leaveScreen(console::TextConsole& console) {
    console::setColour(console, 7, 0);
    for (const int row : {console::screenRows - 1, console::screenRows}) {
        console::locate(console, row, 1);
        console::putText(console, std::string(console::screenColumns, ' '));
    }
    console::locate(console, console::screenRows, 1, 1);
}

int msUntil(Clock::time_point when) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now());
    return static_cast<int>(std::max<std::int64_t>(left.count() + 1, 0));
}

// The sooner of two timeouts of the wait, -1 standing for none.
int sooner(int a, int b) {
    return a < 0 ? b : b < 0 ? a : std::min(a, b);
}

// Takes in what the sound thread says: the device there, gone, or never come.
void followSound(Player& player) {
    if (player.silent) return;
    const SoundState state = soundState(player.sound);
    if (state == SoundState::noDevice) {
        player.silent = true;
        showNotice(player, noDeviceNotice(soundFailure(player.sound)));
        restartSilentClock(player);
    } else if (state == SoundState::lost) {
        player.silent = true;
        showNotice(player, lostDeviceNotice(soundFailure(player.sound)));
        restartSilentClock(player);
    }
}

// Renders up to blocks blocks of renderBlockFrames into samples, fewer at the song's end.
std::size_t renderBlocks(Song& song, float* samples, std::size_t blocks) {
    std::size_t frames = 0;
    for (std::size_t block = 0; block < blocks; ++block) {
        const std::size_t rendered =
            renderFrames(song, samples + frames * outputChannels, renderBlockFrames);
        frames += rendered;
        if (rendered < renderBlockFrames) break;
    }
    return frames;
}

int playToDevice(console::TextConsole& console, Player& player) {
    std::vector<float> samples(handOverBlocks * renderBlockFrames * outputChannels);
    bool ending = false; // the song has ended; what the device holds plays out
    for (;;) {
        bool took = false;
        if (takeKeys(console, player, took) == KeyAction::leave) {
            if (!player.silent) stopSound(player.sound); // silent at once
            return 0;
        }
        // At the song's end a device that stops answering while it plays out is not news.
        if (ending && (player.silent || soundState(player.sound) != SoundState::playing))
            return 0;
        followSound(player);
        int timeout = -1;
        if (!player.paused && !ending) {
            if (player.silent) {
                const Clock::time_point due =
                    player.silentStart +
                    std::chrono::microseconds(player.silentFrames * 1'000'000 / sampleRate);
                const Clock::time_point now = Clock::now();
                // Far behind the clock (vorn was stopped): the song goes on from where it
                // is, as a device would, instead of racing through the time it missed.
                if (now > due + silentLagLimit) restartSilentClock(player);
                if (now >= due) {
                    const std::size_t frames =
                        renderFrames(player.song, samples.data(), renderBlockFrames);
                    player.silentFrames += frames;
                    ending = frames == 0 && !songGoesOn(player);
                    continue;
                }
                timeout = msUntil(due);
            } else if (soundHasRoom(player.sound)) {
                const std::size_t frames =
                    renderBlocks(player.song, samples.data(), handOverBlocks);
                if (frames == 0 && !songGoesOn(player)) {
                    ending = true;
                    drainSound(player.sound);
                } else if (frames != 0) {
                    queueSound(player.sound, samples.data(), frames);
                    player.framesHanded += frames;
                }
                continue;
            }
        }
        // Not before the device is full: at the start its first period would wait for it.
        if (!ending && (player.silent || player.framesHanded >= deviceFullFrames))
            prepareUpcoming(player);
        redrawIfChanged(console, player, took);
        // While the device takes the song, the next hand-over wakes vorn in time for the
        // redraw due; the clock wakes it only when the device holds back.
        if (!player.paused && !ending)
            timeout = sooner(timeout, msUntil(player.silent ? player.nextDraw
                                                             : player.nextDraw + handOverTime));
        if (!player.silent) timeout = sooner(timeout, msUntilSoundDue(player.sound));
        console::waitForEvent(console, timeout, player.silent ? -1 : player.sound.wakeFd);
        if (!player.silent) takeSoundWake(player.sound);
    }
}

enum class Writing { written, stopped, failed };

// A FIFO that no program reads yet is tried again and again, the stop keys acting meanwhile.
TargetOpen openTarget(console::TextConsole& console, Player& player, WaveTarget& target,
                      const std::string& path, int& error) {
    TargetOpen open = openWaveTarget(target, path, error);
    if (open != TargetOpen::waitingForReader) return open;
    showNotice(player, {"Waiting for a program to read " + displayHostText(path) + ".",
                        "Esc stops without writing."});
    while (open == TargetOpen::waitingForReader) {
        bool took = false;
        if (takeKeys(console, player, took) == KeyAction::leave) break;
        redrawIfChanged(console, player, took);
        console::waitForEvent(console, streamWaitMs, -1);
        open = openWaveTarget(target, path, error);
    }
    showNotice(player, {});
    return open;
}

// Renders a block whenever the last one is taken; a stream that takes nothing for a while
// hands back to the keys.
Writing writeSong(console::TextConsole& console, Player& player, WaveTarget& target,
                  int& error) {
    WaveFile wave;
    startWaveFile(wave, target.fd, target.stream, target.headerAt);
    std::vector<float> samples(renderBlockFrames * outputChannels);
    bool songEnded = false;
    for (;;) {
        bool took = false;
        if (takeKeys(console, player, took) == KeyAction::leave) return Writing::stopped;
        if (wave.pending.empty() && !songEnded) {
            const std::size_t frames = renderFrames(player.song, samples.data(), renderBlockFrames);
            songEnded = frames == 0;
            appendFrames(wave, samples.data(), frames);
        }
        if (sendPending(wave, std::chrono::milliseconds(streamWaitMs)) == SendResult::failed) {
            error = wave.error;
            return Writing::failed;
        }
        if (songEnded && wave.pending.empty()) break;
        redrawIfChanged(console, player, took);
    }
    if (!finishWaveFile(wave)) {
        error = wave.error;
        return Writing::failed;
    }
    return placeWaveTarget(target, error) ? Writing::written : Writing::failed;
}

// The file is written whole or not at all: a stop or a failure leaves the old one as it was,
// and the part file is gone before anything waits for a key.
Writing writeWave(console::TextConsole& console, Player& player, const std::string& path,
                  int& error) {
    WaveTarget target;
    const TargetOpen open = openTarget(console, player, target, path, error);
    if (open == TargetOpen::open) return writeSong(console, player, target, error);
    return open == TargetOpen::failed ? Writing::failed : Writing::stopped;
}

int writeToFile(console::TextConsole& console, Player& player, const PlayRequest& request) {
    int error = 0;
    const Writing writing = writeWave(console, player, request.outputPath, error);
    if (writing == Writing::written) return 0;
    if (writing == Writing::stopped) return exitStopped;
    showNotice(player, {"Cannot write the WAV file: " + std::string(std::strerror(error)) + ".",
                        "What to do: choose a folder you may write to, with space left."});
    redraw(console, player);
    if (console::detached(console)) {
        // Without a terminal nothing is drawn: the words go where a script reads them, with
        // the file named, as a script may write many.
        platform::writeAllBestEffort(STDERR_FILENO, "vorn: cannot write the WAV file " +
                                                        displayHostText(request.outputPath) + ": " +
                                                        std::strerror(error) + ".\n" +
                                                        player.view.notice[1] + "\n");
    } else {
        console::locate(console, console::screenRows, 1);
        console::setColour(console, 0, 7);
        console::putText(console, " Press any key to return");
        console::waitForKey(console);
    }
    return exitBadFile;
}

} // namespace

int playSong(console::TextConsole& console, Song& song, const PlayRequest& request,
             SoundThread& sound) {
    Player player{song,  sound, false, false, Clock::now(), 0, {}, firstTextRows(song.info), {},
                  {},    {},    request.playList,
                  request.state ? request.state->songEnd : SongEnd::backToList, {}, true};
    player.view.songEnd = player.songEnd;
    if (player.list && player.songEnd == SongEnd::shuffle) orderFor(*player.list, player.songEnd);
    player.view.listingName = request.listingName;
    player.view.hostPath = request.hostPath;
    player.view.info = &song.info;
    player.view.outputPath = request.outputPath;
    player.view.levels.assign(static_cast<std::size_t>(std::max(song.info.channels, 0)), 0.0f);
    console::clearScreen(console);
    const int status = request.outputPath.empty() ? playToDevice(console, player)
                                                  : writeToFile(console, player, request);
    redraw(console, player);
    leaveScreen(console);
    if (request.state) *request.state = PlayerState{player.song.gainMillibel, player.songEnd};
    return status;
}

} // namespace player
