#include "player/engine/device/sound_thread.h"

#include "player/engine/device/sound_device.h"
#include "player/engine/song.h"
#include "player/engine/thread_signals.h"
#include "player/engine/wake_fd.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace player {

using Clock = std::chrono::steady_clock;

struct SoundShared {
    std::mutex lock;
    std::condition_variable work;  // the sound thread waits here for something to do
    std::condition_variable ended; // and says here that it has ended
    SoundState state = SoundState::opening;
    std::string failure;
    Clock::time_point busySince{}; // when the open, write or drain in progress began
    std::vector<float> block;      // the next block to write, when blockQueued
    bool blockQueued = false;
    // The frames written since the device was last silenced, and of them the one heard
    // when the last write ended.
    std::uint64_t framesWritten = 0;
    SoundHeard heard;
    bool silence = false;
    bool drain = false;
    bool quit = false;
    bool done = false;
    int wakeFd = openWakeFd();
    // Readable while silence or quit waits to be taken: a wait for the device ends for it.
    int interruptFd = openWakeFd();

    SoundShared() = default;
    SoundShared(const SoundShared&) = delete;
    SoundShared& operator=(const SoundShared&) = delete;
    ~SoundShared() {
        if (wakeFd >= 0) ::close(wakeFd);
        if (interruptFd >= 0) ::close(interruptFd);
    }
};

namespace {

void wake(const SoundShared& shared) {
    sendWake(shared.wakeFd);
}

// Under the lock, with the flag that the interruption stands for, so that the thread takes
// both at once.
void interrupt(const SoundShared& shared) {
    sendWake(shared.interruptFd);
}

// A step that ended after the player gave the device up changes nothing.
void settle(SoundShared& shared, SoundState from, SoundState to, const std::string& failure) {
    std::lock_guard held(shared.lock);
    shared.busySince = {};
    if (shared.state != from) return;
    shared.state = to;
    if (to == SoundState::noDevice || to == SoundState::lost) shared.failure = failure;
}

void runSound(const std::shared_ptr<SoundShared>& shared, const char* deviceName) {
    leaveSignalsToMainThread();

    SoundDevice device;
    const bool opened = openSoundDevice(device, deviceName);
    settle(*shared, SoundState::opening, opened ? SoundState::playing : SoundState::noDevice,
           device.failure);
    wake(*shared);
    std::vector<float> writing;
    std::unique_lock held(shared->lock);
    while (opened) {
        shared->work.wait(held, [&] {
            return shared->quit || shared->silence || shared->blockQueued || shared->drain ||
                   shared->state != SoundState::playing;
        });
        if (shared->quit || shared->state != SoundState::playing) break;
        if (shared->silence) {
            shared->silence = false;
            shared->framesWritten = 0;
            shared->heard = {};
            takeWakes(shared->interruptFd);
            held.unlock();
            silenceDevice(device);
            held.lock();
        } else if (shared->blockQueued) {
            writing.swap(shared->block);
            shared->blockQueued = false;
            shared->busySince = Clock::now();
            held.unlock();
            wake(*shared); // room for the next block
            const std::size_t frames = writing.size() / outputChannels;
            const WriteEnd end = writeFrames(device, writing.data(), frames, shared->interruptFd);
            const std::size_t buffered = bufferedFrames(device);
            settle(*shared, SoundState::playing,
                   end == WriteEnd::lost ? SoundState::lost : SoundState::playing, device.failure);
            if (end == WriteEnd::lost) wake(*shared);
            held.lock();
            if (end == WriteEnd::written && !shared->silence) {
                shared->framesWritten += frames;
                shared->heard = {shared->framesWritten - std::min<std::uint64_t>(
                                                             buffered, shared->framesWritten),
                                 Clock::now()};
            }
        } else {
            shared->drain = false;
            shared->busySince = Clock::now();
            held.unlock();
            drainDevice(device, shared->interruptFd);
            settle(*shared, SoundState::playing, SoundState::drained, {});
            wake(*shared);
            held.lock();
        }
    }
    held.unlock();
    closeSoundDevice(device);
    held.lock();
    shared->done = true;
    shared->ended.notify_all();
}

} // namespace

std::uint64_t frameHeardAt(const SoundHeard& heard, bool paused, Clock::time_point now) {
    if (paused || heard.at == Clock::time_point{} || now <= heard.at) return heard.frame;
    return heard.frame +
           static_cast<std::uint64_t>(std::chrono::duration<double>(now - heard.at).count() *
                                      sampleRate);
}

SoundThread::~SoundThread() {
    stopSound(*this);
}

void startSound(SoundThread& sound, const char* deviceName) {
    sound.shared = std::make_shared<SoundShared>();
    sound.wakeFd = sound.shared->wakeFd;
    sound.shared->busySince = Clock::now();
    sound.thread = std::thread(runSound, sound.shared, deviceName);
}

void giveUpStalledSound(SoundThread& sound) {
    SoundShared& shared = *sound.shared;
    std::lock_guard held(shared.lock);
    const bool stuck =
        shared.busySince != Clock::time_point{} && Clock::now() - shared.busySince >= deviceLimit;
    if (stuck && shared.state == SoundState::opening) {
        shared.state = SoundState::noDevice;
        shared.failure = std::string("open: ") + snd_strerror(-ETIMEDOUT);
    } else if (stuck && shared.state == SoundState::playing) {
        shared.state = SoundState::lost;
        shared.failure = std::string("device lost: ") + snd_strerror(-ETIMEDOUT);
    }
}

SoundState soundState(SoundThread& sound) {
    std::lock_guard held(sound.shared->lock);
    return sound.shared->state;
}

SoundHeard soundHeard(SoundThread& sound) {
    std::lock_guard held(sound.shared->lock);
    return sound.shared->heard;
}

std::string soundFailure(SoundThread& sound) {
    std::lock_guard held(sound.shared->lock);
    return sound.shared->failure;
}

int msUntilSoundDue(SoundThread& sound) {
    SoundShared& shared = *sound.shared;
    std::lock_guard held(shared.lock);
    if (shared.busySince == Clock::time_point{}) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        shared.busySince + deviceLimit - Clock::now());
    return static_cast<int>(std::max<std::int64_t>(left.count() + 1, 0));
}

bool soundHasRoom(SoundThread& sound) {
    std::lock_guard held(sound.shared->lock);
    return sound.shared->state == SoundState::playing && !sound.shared->blockQueued &&
           !sound.shared->drain;
}

void queueSound(SoundThread& sound, const float* samples, std::size_t frames) {
    SoundShared& shared = *sound.shared;
    {
        std::lock_guard held(shared.lock);
        shared.block.assign(samples, samples + frames * outputChannels);
        shared.blockQueued = true;
    }
    shared.work.notify_one();
}

void silenceSound(SoundThread& sound) {
    SoundShared& shared = *sound.shared;
    {
        std::lock_guard held(shared.lock);
        shared.blockQueued = false; // rendered for the place the song has left
        shared.silence = true;
        interrupt(shared);
    }
    shared.work.notify_one();
}

void drainSound(SoundThread& sound) {
    SoundShared& shared = *sound.shared;
    {
        std::lock_guard held(shared.lock);
        shared.drain = true;
    }
    shared.work.notify_one();
}

void takeSoundWake(SoundThread& sound) {
    takeWakes(sound.wakeFd);
}

void stopSound(SoundThread& sound) {
    if (!sound.thread.joinable()) return;
    SoundShared& shared = *sound.shared;
    std::unique_lock held(shared.lock);
    shared.quit = true;
    interrupt(shared);
    shared.work.notify_one();
    // A device that works is closed before the process ends: a plugin's last write cut short
    // at the end (by the exit's own work on the threads) would leave the plugin's buffer half
    // written, which the file plugin asserts against. One given up is not waited for.
    const bool givenUp = shared.state == SoundState::noDevice || shared.state == SoundState::lost;
    const bool ended = shared.ended.wait_for(
        held, givenUp ? std::chrono::milliseconds(0) : deviceLimit, [&] { return shared.done; });
    held.unlock();
    if (ended)
        sound.thread.join();
    else
        sound.thread.detach(); // held by the device: it ends with the process
}

} // namespace player
