#pragma once
// The generated demo modules: one by its file name, and one made long enough to seek in.

#include "tools/module_writer.h"

#include <stdexcept>
#include <string_view>

namespace testing_support {

inline const tools::DemoTune& tuneNamed(std::string_view fileName) {
    for (const tools::DemoTune& tune : tools::demoTunes())
        if (tune.fileName == fileName) return tune;
    throw std::logic_error("no such demo tune");
}

// The tune's waveforms and drums over 96 steps at speed 6 and tempo 125: about 23 s with the
// demo tunes' two rows a step.
inline tools::DemoTune longTune(tools::DemoTune tune) {
    tune.speed = 6;
    tune.tempo = 125;
    tune.melody.clear();
    tune.bassLine.clear();
    for (int i = 0; i < 24; ++i) {
        tune.melody += "C2 E2 G2 C3 ";
        tune.bassLine += "C1 . G1 . ";
    }
    return tune;
}

} // namespace testing_support
