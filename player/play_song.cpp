#include "player/play_song.h"

#include "console/text_console.h"
#include "platform/terminal/scan_codes.h"
#include "platform/terminal/write_all.h"
#include "player/now_playing_screen.h"
#include "player/sound_device.h"
#include "player/vorn_main.h"
#include "player/wave_file.h"
#include "player/wave_target.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace player {

namespace {

using Clock = std::chrono::steady_clock;

// One loop does everything: render a block, write it (the device's wait paces the loop),
// look at the keys, redraw about 25 times a second. A block is 21 ms, so a key never waits
// longer than that, and no thread is needed.
constexpr auto redrawInterval = std::chrono::milliseconds(40);
constexpr auto blockTime = std::chrono::microseconds(renderBlockFrames * 1'000'000 / sampleRate);
// How long a FIFO without a reader or a stream that takes nothing is waited for before the
// keys are looked at again.
constexpr auto streamWait = std::chrono::milliseconds(20);
constexpr auto silentLagLimit = std::chrono::milliseconds(200);
constexpr int seekSecondsStep = 5;
constexpr int gainStep = 100; // millibel

enum class KeyAction { none, leave };

struct Player {
    Song& song;
    SoundDevice& device;
    bool paused = false;
    // Without a device the song goes at the clock's pace, from this start on.
    Clock::time_point silentStart = Clock::now();
    std::uint64_t silentFrames = 0;
    NowPlaying view;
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
    silenceDevice(player.device);
    restartSilentClock(player);
}

KeyAction handleKey(Player& player, const std::string& key) {
    Song& song = player.song;
    // Ctrl+C too: in raw mode it is only a key, and the one a user tries first to stop.
    if (key == "\x1b" || key == "\r" || key == "q" || key == "Q" || key == "\x03")
        return KeyAction::leave;
    // A WAV file holds the song as it is: a seek or a gain change would cut it up.
    if (!player.view.outputPath.empty()) return KeyAction::none;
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

void redraw(console::TextConsole& console, Player& player) {
    player.view.position = songPosition(player.song);
    player.view.levels = player.paused ? std::vector<float>(player.view.levels.size(), 0.0f)
                                       : channelLevels(player.song);
    player.view.gainMillibel = player.song.gainMillibel;
    player.view.paused = player.paused;
    drawNowPlaying(console, player.view);
    console::flushScreen(console);
}

// Keys typed so far, acted on in order; an ended input (a script's standard input without a
// terminal) leaves the song playing.
KeyAction takeKeys(console::TextConsole& console, Player& player) {
    for (std::string key = console::pollKey(console); !key.empty(); key = console::pollKey(console))
        if (handleKey(player, key) == KeyAction::leave) return KeyAction::leave;
    return KeyAction::none;
}

// The end of a session on the screen: the key line goes, the cursor below the screen.
void leaveScreen(console::TextConsole& console) {
    console::locate(console, console::screenRows, 1);
    console::setColour(console, 7, 0);
    console::putText(console, std::string(console::screenColumns, ' '));
    console::locate(console, console::screenRows, 1, 1);
}

void redrawWhenDue(console::TextConsole& console, Player& player, Clock::time_point& nextDraw) {
    if (const auto now = Clock::now(); now >= nextDraw) {
        redraw(console, player);
        nextDraw = now + redrawInterval;
    }
}

int playToDevice(console::TextConsole& console, Player& player) {
    if (!player.device.pcm) player.view.notice = noDeviceNotice(player.device.failure);
    std::vector<float> samples(renderBlockFrames * outputChannels);
    Clock::time_point nextDraw{};
    for (;;) {
        if (takeKeys(console, player) == KeyAction::leave) {
            silenceDevice(player.device);
            return 0;
        }
        if (player.paused) {
            std::this_thread::sleep_for(blockTime);
        } else {
            const std::size_t frames = renderFrames(player.song, samples.data(), renderBlockFrames);
            if (frames == 0) {
                drainDevice(player.device);
                return 0;
            }
            if (player.device.pcm) {
                if (!writeFrames(player.device, samples.data(), frames)) {
                    player.view.notice = lostDeviceNotice(player.device.failure);
                    restartSilentClock(player);
                }
            } else {
                player.silentFrames += frames;
                const Clock::time_point due =
                    player.silentStart +
                    std::chrono::microseconds(player.silentFrames * 1'000'000 / sampleRate);
                // Far behind the clock (vorn was stopped): the song goes on from where it
                // is, as a device would, instead of racing through the time it missed.
                if (Clock::now() > due + silentLagLimit)
                    restartSilentClock(player);
                else
                    std::this_thread::sleep_until(due);
            }
        }
        redrawWhenDue(console, player, nextDraw);
    }
}

enum class Writing { written, stopped, failed };

// A FIFO that no program reads yet is tried again and again, the stop keys acting meanwhile.
TargetOpen openTarget(console::TextConsole& console, Player& player, WaveTarget& target,
                      const std::string& path, int& error) {
    TargetOpen open = openWaveTarget(target, path, error);
    if (open != TargetOpen::waitingForReader) return open;
    player.view.notice = {"Waiting for a program to read " + displayHostText(path) + ".",
                          "Esc stops without writing."};
    Clock::time_point nextDraw{};
    while (open == TargetOpen::waitingForReader) {
        if (takeKeys(console, player) == KeyAction::leave) break;
        redrawWhenDue(console, player, nextDraw);
        std::this_thread::sleep_for(streamWait);
        open = openWaveTarget(target, path, error);
    }
    player.view.notice.clear();
    return open;
}

// Renders a block whenever the last one is taken; a stream that takes nothing for a while
// hands back to the keys.
Writing writeSong(console::TextConsole& console, Player& player, WaveTarget& target,
                  int& error) {
    WaveFile wave;
    startWaveFile(wave, target.fd, target.stream, target.headerAt);
    std::vector<float> samples(renderBlockFrames * outputChannels);
    Clock::time_point nextDraw{};
    bool songEnded = false;
    for (;;) {
        if (takeKeys(console, player) == KeyAction::leave) return Writing::stopped;
        if (wave.pending.empty() && !songEnded) {
            const std::size_t frames = renderFrames(player.song, samples.data(), renderBlockFrames);
            songEnded = frames == 0;
            appendFrames(wave, samples.data(), frames);
        }
        if (sendPending(wave, streamWait) == SendResult::failed) {
            error = wave.error;
            return Writing::failed;
        }
        if (songEnded && wave.pending.empty()) break;
        redrawWhenDue(console, player, nextDraw);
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
    player.view.notice = {"Cannot write the WAV file: " + std::string(std::strerror(error)) +
                              ".",
                          "What to do: choose a folder you may write to, with space left."};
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
             SoundDevice& device) {
    Player player{song, device, false, Clock::now(), 0, {}};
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
    return status;
}

} // namespace player
