#pragma once
// A module decoded by libopenmpt: what it says about itself, where the song is now, and its
// sound rendered as interleaved stereo floats. The library's own render settings are kept
// (volume ramping and the rest) but for its gain, its tempo and pitch factors, its stereo
// separation and its interpolation filter, which are ours to change.

#include "index/index_record.h"
#include "player/engine/engine_command.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct openmpt_module;
struct openmpt_module_ext;

namespace player {

inline constexpr int sampleRate = 48000;
inline constexpr int outputChannels = 2;
// The library's output depends, in the last bit of a float, on how the song is cut into
// blocks; openmpt123 renders blocks of 1024 frames, and so does vorn, so that the two give
// the same samples.
inline constexpr std::size_t renderBlockFrames = 1024;

// Loaded with the library's extensions, whose interactive interface mutes channels.
struct ModuleDeleter {
    void operator()(openmpt_module_ext* module) const;
};
using ModuleHandle = std::unique_ptr<openmpt_module_ext, ModuleDeleter>;

struct SongInfo {
    std::string title;     // UTF-8, as the library gives it; may be empty
    std::string artist;    // the same; few formats keep one
    std::string tracker;   // the program that made the module, as the library names it
    std::string format;    // the format's long name, for example "ProTracker MOD (M.K.)"
    std::string message;   // the song message, empty when the module has none
    std::string type;      // the format's short name, for example "mod"
    std::size_t bytes = 0; // the module's size
    int orders = 0;
    int patterns = 0;
    std::vector<std::string> sampleNames;     // every sample's name, empty ones kept
    std::vector<std::string> instrumentNames; // the same for instruments
    int channels = 0;
    double seconds = 0; // one pass through what plays: every subsong, or the one chosen, at
                        // the tempo set
    std::vector<double> subsongSeconds; // one pass through each subsong, in their order
    std::vector<int> subsongOrders;     // the order each subsong starts at
};

// The tempo and the pitch go in steps of a 24th of an octave, as openmpt123's do: a factor
// given is taken as the nearest step, so that the two players sound the same.
inline constexpr int factorStepsPerOctave = 24;
int factorSteps(double factor);
double stepsFactor(int steps);

// The library's controls of how the song plays, at their defaults: the tempo and pitch as the
// module has them (in steps from there), the stereo separation in percent, the interpolation
// filter's taps (1 none, 2 linear, 4 cubic, 8 windowed sinc).
struct PlayControls {
    int tempoSteps = 0;
    int pitchSteps = 0;
    int stereoPercent = 100;
    int interpolationTaps = 8;
    friend bool operator==(const PlayControls&, const PlayControls&) = default;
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

inline constexpr int allSubsongs = -1;

struct Song {
    ModuleHandle module;
    SongInfo info;
    int gainMillibel = 0;      // the volume as the user set it
    int loudnessMillibel = 0;  // added to it for the decoder, from a loudness measure
    int subsong = allSubsongs; // what plays: every subsong in turn, or only this one (from 0)
    // While every subsong plays: allSubsongs as long as the decoder goes through them itself
    // from the start (the sound openmpt123 renders); after a jump, the one subsong the
    // decoder plays now, vorn going on to the next at its end, as the decoder finds its
    // place by time in the first subsong only.
    int steppedSubsong = allSubsongs;
    PlayControls controls; // as set in the decoder
};

struct SongLoad {
    Song song;      // module is null when the library refused the bytes
    std::string why; // the library's reason then
};

// The song plays every subsong in turn, as openmpt123 does.
SongLoad loadSong(std::string_view bytes);

// What the index keeps of a song as it was loaded, every subsong with its length.
song_index::Facts songFacts(const SongInfo& info);

// The decoder itself, for what only it can tell (the pattern cells).
openmpt_module* decoderOf(const Song& song);

SongPosition songPosition(const Song& song);

// Renders up to frames frames into samples (2 floats a frame); fewer, or 0, at the song's end
// (with every subsong playing, the last one's end).
std::size_t renderFrames(Song& song, float* samples, std::size_t frames);

// The level of each channel now, 0 to 1.
std::vector<float> channelLevels(const Song& song);

// To a time of what plays, kept within it; 0 starts the song again as it was loaded.
void seekSeconds(Song& song, double seconds);
// Moves by whole orders from the current one, within the subsong playing.
void seekOrders(Song& song, int orders);

int subsongCount(const Song& song);
// The subsong playing now, counted from 0.
int currentSubsong(const Song& song);
// From now on only this subsong plays (vorn --subsong N gives N - 1), from its start; false,
// with nothing changed, for a subsong the module does not have.
bool playOnlySubsong(Song& song, int subsong);
// To the start of a subsong, kept within those there are: with every subsong playing, the
// song goes on from there through the later ones; with one chosen, that one is chosen now.
void goToSubsong(Song& song, int subsong);

// Channels counted from 0; a channel the module does not have is left alone (false).
bool setChannelMuted(Song& song, int channel, bool muted);
bool channelMuted(const Song& song, int channel);
// Switches a channel off or on; false for a channel the module does not have.
bool toggleChannelMute(Song& song, int channel);
void unmuteAllChannels(Song& song);

// Each takes effect with the next frames rendered, at any point of the song; the values are
// those vorn's options take (options/program_texts.cpp), the library keeping others within
// its own limits. The song's lengths (SongInfo's seconds) are those at the tempo set.
void setTempoSteps(Song& song, int steps);
void setPitchSteps(Song& song, int steps);
void setStereoPercent(Song& song, int percent);
void setInterpolationTaps(Song& song, int taps);
// All four at once: for a song that is to play as the one before it did.
void setPlayControls(Song& song, const PlayControls& controls);

// What is useful of the gain: -30 dB to +12 dB.
inline constexpr int lowestGainMillibel = -3000;
inline constexpr int highestGainMillibel = 1200;

// The gain in millibel, kept within what is useful.
void setGain(Song& song, int millibel);

// One of the decoder's settings (engine_command.h says what the values mean); a value the
// decoder does not take leaves the setting as it was.
void setDecoderControl(Song& song, DecoderControl control, int value);

} // namespace player
