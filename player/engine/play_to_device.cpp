#include "player/engine/play_to_device.h"

#include "console/text_console.h"
#include "player/view/session_keys.h"
#include "player/engine/session_play_list.h"
#include "player/view/session_screen.h"
#include "player/engine/sound_device.h"
#include "player/engine/sound_thread.h"

#include <algorithm>
#include <chrono>

namespace player {

namespace {

constexpr auto silentLagLimit = std::chrono::milliseconds(200);
// Blocks rendered for one hand-over to the sound thread: each hand-over wakes the session, so
// two at a time halve the wake-ups while playing.
constexpr std::size_t handOverBlocks = 2;
constexpr auto handOverTime =
    std::chrono::microseconds(handOverBlocks * renderBlockFrames * 1'000'000 / sampleRate);
// The device's buffer and the blocks waiting for it: once that much is handed over, the
// device has what it needs for a while, and the next song of the list may load.
constexpr std::size_t deviceFullFrames =
    bufferPeriods * periodFrames + 2 * handOverBlocks * renderBlockFrames;

std::vector<std::string> noDeviceNotice(const std::string& reason) {
    return {"No sound (" + reason + "); the song plays on silently.",
            "Install pipewire-alsa or pulseaudio, join group audio, or set VORN_PLAYER."};
}

// The device worked until now: installing something would not help.
std::vector<std::string> lostDeviceNotice(const std::string& reason) {
    return {"Sound stopped (" + reason + "); the song plays on silently.",
            "Check the sound device or server, then play the song again."};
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
void followSound(PlaySession& session) {
    if (session.silent) return;
    const SoundState state = soundState(session.sound);
    if (state == SoundState::noDevice) {
        session.silent = true;
        showNotice(session, noDeviceNotice(soundFailure(session.sound)));
        restartSilentClock(session);
    } else if (state == SoundState::lost) {
        session.silent = true;
        showNotice(session, lostDeviceNotice(soundFailure(session.sound)));
        restartSilentClock(session);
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

} // namespace

int playToDevice(console::TextConsole& console, PlaySession& session) {
    std::vector<float> samples(handOverBlocks * renderBlockFrames * outputChannels);
    bool ending = false; // the song has ended; what the device holds plays out
    for (;;) {
        bool took = false;
        if (takeKeys(console, session, took) == KeyAction::leave) {
            if (!session.silent) stopSound(session.sound); // silent at once
            return 0;
        }
        // At the song's end a device that stops answering while it plays out is not news.
        if (ending && (session.silent || soundState(session.sound) != SoundState::playing))
            return 0;
        followSound(session);
        int timeout = -1;
        if (!session.paused && !ending) {
            if (session.silent) {
                const Clock::time_point due =
                    session.silentStart +
                    std::chrono::microseconds(session.silentFrames * 1'000'000 / sampleRate);
                const Clock::time_point now = Clock::now();
                // Far behind the clock (vorn was stopped): the song goes on from where it
                // is, as a device would, instead of racing through the time it missed.
                if (now > due + silentLagLimit) restartSilentClock(session);
                if (now >= due) {
                    const std::size_t frames =
                        renderFrames(session.song, samples.data(), renderBlockFrames);
                    session.silentFrames += frames;
                    ending = frames == 0 && !songGoesOn(session);
                    continue;
                }
                timeout = msUntil(due);
            } else if (soundHasRoom(session.sound)) {
                const std::size_t frames =
                    renderBlocks(session.song, samples.data(), handOverBlocks);
                if (frames == 0 && !songGoesOn(session)) {
                    ending = true;
                    drainSound(session.sound);
                } else if (frames != 0) {
                    queueSound(session.sound, samples.data(), frames);
                    session.framesHanded += frames;
                }
                continue;
            }
        }
        // Not before the device is full: at the start its first period would wait for it.
        if (!ending && (session.silent || session.framesHanded >= deviceFullFrames))
            prepareUpcoming(session);
        redrawIfChanged(console, session, took);
        // While the device takes the song, the next hand-over wakes vorn in time for the
        // redraw due; the clock wakes it only when the device holds back.
        if (!session.paused && !ending)
            timeout = sooner(timeout, msUntil(session.silent ? session.nextDraw
                                                              : session.nextDraw + handOverTime));
        if (!session.silent) timeout = sooner(timeout, msUntilSoundDue(session.sound));
        console::waitForEvent(console, timeout, session.silent ? -1 : session.sound.wakeFd);
        if (!session.silent) takeSoundWake(session.sound);
    }
}

} // namespace player
