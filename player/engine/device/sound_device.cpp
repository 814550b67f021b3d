#include "player/engine/device/sound_device.h"

#include "player/engine/song.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <poll.h>
#include <vector>

namespace player {

namespace {

static_assert(writePieceFrames * outputChannels * sizeof(float) == PIPE_BUF,
              "a piece is what a pipe takes in one write");

// ALSA reports every problem on standard error too, which would land on the screen; its
// error codes say the same.
void quietHandler(const char*, int, const char*, int, const char*, ...) {}

bool failWith(SoundDevice& device, const char* step, int error) {
    device.failure = std::string(step) + ": " + snd_strerror(error);
    closeSoundDevice(device);
    return false;
}

} // namespace

SoundDevice::~SoundDevice() {
    closeSoundDevice(*this);
}

bool openSoundDevice(SoundDevice& device, const char* name) {
    snd_lib_error_set_handler(quietHandler);
    // Non-blocking, with waits of our own that have a limit: a sound server that stops
    // answering must not hold vorn.
    int error = snd_pcm_open(&device.pcm, name, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (error < 0) {
        device.pcm = nullptr;
        return failWith(device, "open", error);
    }
    snd_pcm_hw_params_t* hardware = nullptr;
    snd_pcm_hw_params_alloca(&hardware);
    snd_pcm_uframes_t period = periodFrames;
    snd_pcm_uframes_t buffer = periodFrames * bufferPeriods;
    unsigned rate = sampleRate;
    if ((error = snd_pcm_hw_params_any(device.pcm, hardware)) < 0 ||
        (error = snd_pcm_hw_params_set_access(device.pcm, hardware,
                                              SND_PCM_ACCESS_RW_INTERLEAVED)) < 0 ||
        (error = snd_pcm_hw_params_set_format(device.pcm, hardware, SND_PCM_FORMAT_FLOAT)) < 0 ||
        (error = snd_pcm_hw_params_set_channels(device.pcm, hardware, outputChannels)) < 0 ||
        (error = snd_pcm_hw_params_set_rate_near(device.pcm, hardware, &rate, nullptr)) < 0 ||
        (error = snd_pcm_hw_params_set_period_size_near(device.pcm, hardware, &period, nullptr)) <
            0 ||
        (error = snd_pcm_hw_params_set_buffer_size_near(device.pcm, hardware, &buffer)) < 0 ||
        (error = snd_pcm_hw_params(device.pcm, hardware)) < 0)
        return failWith(device, "48 kHz stereo refused", error);
    if (rate != sampleRate) return failWith(device, "48 kHz stereo refused", -EINVAL);
    // A wait for room ends when a whole hand-over fits, not at every period: a device that
    // refuses only wakes more.
    snd_pcm_sw_params_t* software = nullptr;
    snd_pcm_sw_params_alloca(&software);
    if (snd_pcm_sw_params_current(device.pcm, software) == 0 &&
        snd_pcm_sw_params_set_avail_min(device.pcm, software, handOverFrames) == 0)
        snd_pcm_sw_params(device.pcm, software);
    return true;
}

namespace {

enum class Room { room, timedOut, interrupted };

// The device's own descriptors and interruptFd in one wait, within deviceLimit.
Room waitForRoom(SoundDevice& device, int interruptFd) {
    const int count = snd_pcm_poll_descriptors_count(device.pcm);
    std::vector<pollfd> waits(static_cast<std::size_t>(std::max(count, 0)) + 1);
    const int given = snd_pcm_poll_descriptors(device.pcm, waits.data(),
                                               static_cast<unsigned>(std::max(count, 0)));
    pollfd& interrupt = waits.back();
    interrupt = {interruptFd, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + deviceLimit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Room::timedOut;
        const int ready = ::poll(waits.data(), waits.size(), static_cast<int>(left.count()) + 1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return Room::timedOut;
        if (interrupt.revents != 0) return Room::interrupted;
        unsigned short events = 0;
        // An error is the next write's to report and recover.
        if (given <= 0 ||
            snd_pcm_poll_descriptors_revents(device.pcm, waits.data(), static_cast<unsigned>(given),
                                             &events) < 0 ||
            (events & (POLLOUT | POLLERR | POLLNVAL)) != 0)
            return Room::room;
    }
}

} // namespace

WriteEnd writeFrames(SoundDevice& device, const float* samples, std::size_t frames,
                     int interruptFd) {
    while (frames > 0 && device.pcm) {
        // A piece at a time, and no further once interruptFd is readable: a device whose
        // writes block (a plugin writing into a pipe or a file) would otherwise play out the
        // whole hand-over after a pause or a seek.
        pollfd interrupt{interruptFd, POLLIN, 0};
        if (::poll(&interrupt, 1, 0) > 0) return WriteEnd::interrupted;
        snd_pcm_sframes_t written =
            snd_pcm_writei(device.pcm, samples, std::min(frames, writePieceFrames));
        if (written == -EAGAIN) {
            const Room room = waitForRoom(device, interruptFd);
            if (room == Room::interrupted) return WriteEnd::interrupted;
            if (room == Room::timedOut) {
                failWith(device, "device lost", -ETIMEDOUT);
                return WriteEnd::lost;
            }
            continue;
        }
        if (written < 0) {
            // An underrun (EPIPE) or a suspend (ESTRPIPE) is recovered and the piece
            // written again; anything else means the device is gone.
            const int error = snd_pcm_recover(device.pcm, static_cast<int>(written), 1);
            if (error < 0) {
                failWith(device, "device lost", error);
                return WriteEnd::lost;
            }
            continue;
        }
        const auto done = static_cast<std::size_t>(written);
        samples += done * outputChannels;
        frames -= done;
    }
    return device.pcm != nullptr ? WriteEnd::written : WriteEnd::lost;
}

std::size_t bufferedFrames(SoundDevice& device) {
    snd_pcm_sframes_t delay = 0;
    if (!device.pcm || snd_pcm_delay(device.pcm, &delay) < 0 || delay < 0) return 0;
    return static_cast<std::size_t>(delay);
}

void silenceDevice(SoundDevice& device) {
    if (!device.pcm) return;
    // Taken back first: a plugin that passes its buffer on at a drop (ALSA's file plugin
    // writes it out) would otherwise still send the buffer's 256 ms after the pause.
    const snd_pcm_sframes_t unplayed = snd_pcm_rewindable(device.pcm);
    if (unplayed > 0) snd_pcm_rewind(device.pcm, static_cast<snd_pcm_uframes_t>(unplayed));
    snd_pcm_drop(device.pcm);
    snd_pcm_prepare(device.pcm);
}

void drainDevice(SoundDevice& device, int interruptFd) {
    if (!device.pcm) return;
    // Without blocking, so that a device or server that stops answering at the song's end
    // holds vorn no longer than a write would.
    if (snd_pcm_drain(device.pcm) != -EAGAIN) return;
    constexpr int stepMs = 10;
    for (int waited = 0;
         waited < deviceLimit.count() && snd_pcm_state(device.pcm) == SND_PCM_STATE_DRAINING;
         waited += stepMs) {
        pollfd interrupt{interruptFd, POLLIN, 0};
        if (::poll(&interrupt, 1, stepMs) > 0) return;
    }
}

void closeSoundDevice(SoundDevice& device) {
    if (!device.pcm) return;
    snd_pcm_drop(device.pcm);
    snd_pcm_close(device.pcm);
    device.pcm = nullptr;
}

} // namespace player
