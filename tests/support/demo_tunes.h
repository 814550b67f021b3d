#pragma once
// The generated demo modules: one by its file name, and one made long enough to seek in.

#include "tools/module_writer.h"

#include <algorithm>
#include <stdexcept>
#include <string>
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

// The same 4-channel MOD with its channels copies times over ("8CHN", "32CH"), every one
// playing: a module wider than the screen's columns and meters.
inline std::string widenedModule(const std::string& module, int copies) {
    constexpr std::size_t header = 1084;
    constexpr std::size_t rowCells = 64;
    int patterns = 0;
    for (std::size_t i = 952; i < 952 + 128; ++i)
        patterns = std::max(patterns, static_cast<unsigned char>(module[i]) + 1);
    const std::size_t narrow = rowCells * 4 * 4;
    const int channels = 4 * copies;
    std::string out = module.substr(0, header);
    out.replace(1080, 4, std::to_string(channels) + (channels < 10 ? "CHN" : "CH"));
    for (int p = 0; p < patterns; ++p)
        for (std::size_t row = 0; row < rowCells; ++row)
            for (int copy = 0; copy < copies; ++copy)
                out += module.substr(header + static_cast<std::size_t>(p) * narrow + row * 16, 16);
    out += module.substr(header + static_cast<std::size_t>(patterns) * narrow);
    return out;
}

} // namespace testing_support
