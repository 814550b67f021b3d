#pragma once
// A module decoded by libopenmpt: what it says about itself, where the song is now, and its
// sound rendered as interleaved stereo floats. The library's own render settings are kept
// (interpolation, stereo separation, volume ramping); only its gain is ours to change.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct openmpt_module;

namespace player {

inline constexpr int sampleRate = 48000;
inline constexpr int outputChannels = 2;
// The library's output depends, in the last bit of a float, on how the song is cut into
// blocks; openmpt123 renders blocks of 1024 frames, and so does vorn, so that the two give
// the same samples.
inline constexpr std::size_t renderBlockFrames = 1024;

struct ModuleDeleter {
    void operator()(openmpt_module* module) const;
};
using ModuleHandle = std::unique_ptr<openmpt_module, ModuleDeleter>;

struct SongInfo {
    std::string title;     // UTF-8, as the library gives it; may be empty
    std::string format;    // the format's long name, for example "ProTracker MOD (M.K.)"
    std::string message;   // the song message, empty when the module has none
    std::vector<std::string> sampleNames;     // every sample's name, empty ones kept
    std::vector<std::string> instrumentNames; // the same for instruments
    int channels = 0;
    double seconds = 0; // one pass through the song
};

struct SongPosition {
    int order = 0;
    int orderCount = 0;
    int pattern = 0;
    int row = 0;
    int speed = 0;
    int tempo = 0;
    double seconds = 0;
};

struct Song {
    ModuleHandle module;
    SongInfo info;
    int gainMillibel = 0;
};

struct SongLoad {
    Song song;      // module is null when the library refused the bytes
    std::string why; // the library's reason then
};

SongLoad loadSong(std::string_view bytes);

SongPosition songPosition(const Song& song);

// Renders up to frames frames into samples (2 floats a frame); fewer, or 0, at the song's end.
std::size_t renderFrames(Song& song, float* samples, std::size_t frames);

// The level of each channel now, 0 to 1.
std::vector<float> channelLevels(const Song& song);

void seekSeconds(Song& song, double seconds);
// Moves by whole orders from the current one; the song starts again at order 0 row 0.
void seekOrders(Song& song, int orders);

// The gain in millibel, kept within what is useful (-30 dB to +12 dB).
void setGain(Song& song, int millibel);

} // namespace player
