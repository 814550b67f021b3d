#pragma once
// The sound device on a thread of its own: it opens the device and writes the blocks the
// engine renders, so that a device that stops taking data (a frozen sound server, a FIFO
// nobody reads) holds only that thread. The engine waits for it in the same wait as for its
// commands, through wakeFd, and gives up on it after deviceLimit (sound_device.h) without
// progress.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace player {

enum class SoundState {
    opening,
    playing,  // the device is open and takes the blocks
    noDevice, // it could not be opened, or did not open within deviceLimit
    lost,     // it stopped working, or stopped taking data for deviceLimit
    drained,  // what was written has played out, at the song's end
};

struct SoundShared; // what the two threads share, behind a lock

// The frame heard at a moment, counted from the first written since the device was last
// silenced: from it and the time since, the frame heard now.
struct SoundHeard {
    std::uint64_t frame = 0;
    std::chrono::steady_clock::time_point at{}; // none before the first write
};

// The frame heard at now: heard's, counted on since at the sample rate unless paused.
std::uint64_t frameHeardAt(const SoundHeard& heard, bool paused,
                           std::chrono::steady_clock::time_point now);

struct SoundThread {
    std::shared_ptr<SoundShared> shared; // the thread holds it too, so it may outlive this
    std::thread thread;
    int wakeFd = -1; // readable when the state changes or there is room for a block

    SoundThread() = default;
    SoundThread(const SoundThread&) = delete;
    SoundThread& operator=(const SoundThread&) = delete;
    ~SoundThread(); // stopSound
};

// Starts the thread, which opens the device named (normally "default").
void startSound(SoundThread& sound, const char* deviceName);

// A device that has spent deviceLimit opening, or in one write, is given up for noDevice or
// lost, with its reason.
void giveUpStalledSound(SoundThread& sound);
SoundState soundState(SoundThread& sound);
SoundHeard soundHeard(SoundThread& sound);
// ALSA's words for why there is no sound (noDevice, lost).
std::string soundFailure(SoundThread& sound);

// Milliseconds until giveUpStalledSound would give the device up, -1 for never: the longest
// the engine may wait without asking.
int msUntilSoundDue(SoundThread& sound);

// Whether the thread has room for another block.
bool soundHasRoom(SoundThread& sound);
// Hands over a block of frames (2 floats a frame) to be written.
void queueSound(SoundThread& sound, const float* samples, std::size_t frames);
// What is queued and buffered is thrown away, so that the device is silent at once.
void silenceSound(SoundThread& sound);
// Plays out what was written, at the song's end; the state becomes drained, or lost when
// the device does not finish within deviceLimit.
void drainSound(SoundThread& sound);

// Reads away the wake-ups seen, after a wait that wakeFd ended.
void takeSoundWake(SoundThread& sound);

// Ends the thread: the device is silenced and closed, a wait for room cut short. A thread
// held by the device (opening, or writing for deviceLimit) is not waited for longer: it is
// left to end with the process.
void stopSound(SoundThread& sound);

} // namespace player
