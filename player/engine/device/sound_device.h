#pragma once
// ALSA's "default" device (which PipeWire and PulseAudio also serve), opened for 48 kHz
// stereo floats.

#include <chrono>
#include <cstddef>
#include <string>

struct _snd_pcm;

namespace player {

// The engine hands over six rendered blocks at a time (128 ms), one more hand-over waiting
// behind the one written, and the device's thread writes one only when the buffer has room
// for all of it: a device or sound server that takes the sound in portions of 0.1 s wakes
// each thread about once a portion, and the buffer still holds 128 ms when a hand-over is
// written, margin enough for a busy machine (or a song loading) to schedule it. A pause, a
// seek or Esc throws what is buffered away, so it is heard at once all the same.
inline constexpr std::size_t handOverFrames = 6144;
inline constexpr std::size_t periodFrames = 2048; // 42.7 ms
inline constexpr std::size_t bufferPeriods = 6;   // 256 ms
// A hand-over is written in pieces of a page (4 KiB, 10.7 ms), what a pipe takes in one
// write: a device whose writes block (ALSA's file plugin into a pipe or a FIFO) holds the
// thread at most that long after a pause or a seek. On a card or a sound server the pieces
// go in one after another in the same wake-up.
inline constexpr std::size_t writePieceFrames = 512;
inline constexpr const char* defaultDeviceName = "default";
// How long opening the device, one write or the drain at the end may take before the device
// counts as gone: far longer than the buffer lasts.
inline constexpr auto deviceLimit = std::chrono::milliseconds(2000);

struct SoundDevice {
    _snd_pcm* pcm = nullptr; // null when no device could be opened
    std::string failure;     // ALSA's words for the last failure to open or write

    SoundDevice() = default;
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;
    ~SoundDevice(); // closes without waiting for what is still buffered
};

// Opens the device named (normally "default"); false with failure set when it cannot be.
bool openSoundDevice(SoundDevice& device, const char* name);

enum class WriteEnd {
    written,
    interrupted, // interruptFd became readable first: the rest was not written
    lost,        // the device is gone (failure set, the device closed)
};

// Writes frames (2 floats a frame) a piece at a time, waiting while the buffer has no room for
// them, at most until interruptFd becomes readable (a pause, a seek, the end: what is left of
// them belongs to a place the song has left). An underrun or a suspend is recovered and the
// write goes on.
WriteEnd writeFrames(SoundDevice& device, const float* samples, std::size_t frames,
                     int interruptFd);

// The frames written that the device has not yet played; 0 when it cannot say.
std::size_t bufferedFrames(SoundDevice& device);

// Throws away what is buffered, so that the device is silent at once (pause, seek, Esc).
void silenceDevice(SoundDevice& device);

// Plays out what is buffered, at the song's end, at most until interruptFd becomes readable.
void drainDevice(SoundDevice& device, int interruptFd);

void closeSoundDevice(SoundDevice& device);

} // namespace player
