/*
 * Measures a song by rendering it to its end into a libebur128 meter, and works out the gain that
 * levels it. measureEntryLoudness loads an entry into a local song, without an index, and hands it
 * to measureLoudness, so the song being played is not touched. The two figures that come back are
 * what levelGainMillibel needs, and loudnessKey gives the name they are stored under.
 */
#include "player/engine/loudness.h"

#include "player/engine/play_list.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace player {

namespace {

struct MeterDeleter {
    void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};

} // namespace

std::optional<Loudness> measureLoudness(Song& song, const std::atomic<bool>* abandon) {
    std::unique_ptr<ebur128_state, MeterDeleter> meter(
        ebur128_init(outputChannels, sampleRate, EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK));
    if (!meter) return std::nullopt;
    const int gain = song.gainMillibel;
    const int loudness = song.loudnessMillibel;
    // Both gains go to 0 so that the figures are the song's own. They are put back after the loop
    // even when measuring failed, but the song stays where the rendering stopped.
    song.loudnessMillibel = 0;
    setGain(song, 0);
    // Large blocks: the meter's cost is per call as much as per frame.
    std::vector<float> samples(16 * renderBlockFrames * outputChannels);
    bool failed = false;
    for (;;) {
        std::size_t frames = 0;
        while (frames < 16 * renderBlockFrames) {
            const std::size_t rendered = renderFrames(
                song, samples.data() + frames * outputChannels, renderBlockFrames);
            frames += rendered;
            // A short block marks the song's end; the frames it did give are counted already and
            // still go to the meter.
            if (rendered < renderBlockFrames) break;
        }
        if (frames != 0 && ebur128_add_frames_float(meter.get(), samples.data(), frames) !=
                               EBUR128_SUCCESS)
            failed = true;
        // Looked at once per large block, so an abandoned measure ends after the block in hand and
        // gives no figures.
        if (abandon && *abandon) failed = true;
        if (failed || frames < 16 * renderBlockFrames) break;
    }
    song.loudnessMillibel = loudness;
    setGain(song, gain);
    double lufs = 0;
    double peak = 0;
    for (unsigned channel = 0; channel < outputChannels; ++channel) {
        double channelPeak = 0;
        if (ebur128_sample_peak(meter.get(), channel, &channelPeak) != EBUR128_SUCCESS)
            failed = true;
        peak = std::max(peak, channelPeak);
    }
    // Silence has no finite loudness, and the logarithm of a peak of 0 would not be finite either.
    if (failed || ebur128_loudness_global(meter.get(), &lufs) != EBUR128_SUCCESS ||
        !std::isfinite(lufs) || peak <= 0)
        return std::nullopt;
    // A highest sample of 0.5 gives 20 * log10(0.5), about -6.02 dBFS.
    return Loudness{lufs, 20 * std::log10(peak)};
}

std::optional<Loudness> measureEntryLoudness(const PlayListEntry& entry, int subsong,
                                             const PlayControls& controls,
                                             const std::atomic<bool>* abandon) {
    Song song;
    // loadEntrySong returns a message when it fails, so a value here means that there is no song.
    if (loadEntrySong(entry, song, nullptr)) return std::nullopt;
    if (subsong != allSubsongs && !playOnlySubsong(song, subsong)) return std::nullopt;
    setPlayControls(song, controls);
    return measureLoudness(song, abandon);
}

// The smaller of two gains wins. At -23 LUFS with a peak of -3 dBFS the target asks for 5 dB but
// the ceiling leaves 2, so the result is 200; at -10 LUFS and -0.5 dBFS it is -800.
int levelGainMillibel(const Loudness& loudness) {
    const double gain = std::min(levelTargetLufs - loudness.lufs,
                                 levelPeakCeilingDbfs - loudness.peakDb);
    // Rounded down: a millibel above the ceiling is a millibel too much.
    return static_cast<int>(std::floor(gain * 100));
}

// Subsongs count from 0 but are written from 1: subsong 0 of "/mods/a.it" has the key
// "/mods/a.it#1".
std::string loudnessKey(const PlayListEntry& entry, int subsong) {
    const std::string path = entryPath(entry);
    return subsong == allSubsongs ? path : path + "#" + std::to_string(subsong + 1);
}

} // namespace player
