#pragma once
// ALSA's "default" device (which PipeWire and PulseAudio also serve), opened for 48 kHz
// stereo floats with a short buffer, so that a key takes effect within a period.

#include <cstddef>
#include <string>

struct _snd_pcm;

namespace player {

inline constexpr std::size_t periodFrames = 512; // 10.7 ms
// The player hands over two rendered blocks at a time, one more waiting behind the one
// written: with this buffer what is ahead of the song's place stays at most 149 ms, and the
// device still holds 43 ms when the sound thread wakes to write a block, margin enough for a
// busy machine to schedule it.
inline constexpr std::size_t bufferPeriods = 6; // 64 ms
inline constexpr const char* defaultDeviceName = "default";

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

// Writes frames (2 floats a frame), waiting while the buffer is full. An underrun or a
// suspend is recovered and the write goes on; false with failure set (and the device
// closed) when the device is gone.
bool writeFrames(SoundDevice& device, const float* samples, std::size_t frames);

// Throws away what is buffered, so that the device is silent at once (pause, seek, Esc).
void silenceDevice(SoundDevice& device);

// Plays out what is buffered, at the song's end.
void drainDevice(SoundDevice& device);

void closeSoundDevice(SoundDevice& device);

} // namespace player
