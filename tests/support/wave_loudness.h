#pragma once
// The loudness of a rendered WAV file (32-bit float stereo), measured with libebur128 as a
// listener's meter would: integrated loudness (EBU R128) and sample peak.

#include "tests/support/alsa_home.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace testing_support {

struct WaveLoudness {
    double lufs = -HUGE_VAL;
    double peakDb = -HUGE_VAL;
};

inline WaveLoudness waveLoudness(const WaveData& wave) {
    WaveLoudness measured;
    if (wave.format != 3 || wave.bits != 32 || wave.channels != 2) return measured;
    std::vector<float> samples(wave.samples.size() / sizeof(float));
    std::memcpy(samples.data(), wave.samples.data(), samples.size() * sizeof(float));
    ebur128_state* meter = ebur128_init(2, wave.rate, EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK);
    ebur128_add_frames_float(meter, samples.data(), samples.size() / 2);
    ebur128_loudness_global(meter, &measured.lufs);
    double peak = 0;
    for (unsigned channel = 0; channel < 2; ++channel) {
        double channelPeak = 0;
        ebur128_sample_peak(meter, channel, &channelPeak);
        peak = std::max(peak, channelPeak);
    }
    measured.peakDb = 20 * std::log10(peak);
    ebur128_destroy(&meter);
    return measured;
}

} // namespace testing_support
