#pragma once
// Small 4-channel modules made from nothing but numbers: a lead and a bass instrument
// synthesized from a waveform, a noise drum, and a short melody. They give the demo and the
// tests real files to play, without any module from elsewhere.

#include <string>
#include <string_view>
#include <vector>

namespace tools {

enum class Waveform { square, sawtooth, triangle, sine };

// A tune in steps: melody and bass are notes separated by blanks ("C2", "D#3", "." for a
// rest), drums a string of 'x' (hit) and '.' (none); every step lasts stepRows rows.
struct DemoTune {
    std::string fileName; // as it is written into the demo folder
    std::string title;    // at most 20 characters
    int speed = 6;        // ticks per row
    int tempo = 125;      // ticks of 2.5/tempo seconds
    int stepRows = 2;
    Waveform lead = Waveform::square;
    Waveform bass = Waveform::triangle;
    std::string melody;
    std::string bassLine;
    std::string drums;
};

// The handful of tunes of the demo folder, each with its own melody, tempo and waveforms;
// a few file names are long or lower case so that the listing shows short names.
const std::vector<DemoTune>& demoTunes();

// What a test may change in a module beside its tune.
struct ModuleVariant {
    bool leadChannelEmpty = false; // channel 1 written without its notes
    // Names for the 31 sample slots, at most 22 characters each; the slots past the three
    // sounding samples stay empty. Empty: the writer's own three names.
    std::vector<std::string> sampleNames;
    // Every sample's volume divided by this: 4 plays the module 12 dB softer (the volumes
    // are multiples of 4).
    int volumeDivisor = 1;
};

// The bytes of the module: title, 31 sample headers, order table, "M.K.", patterns of 64
// rows, sample data. The song ends with a pattern break after its last step.
std::string moduleBytes(const DemoTune& tune, const ModuleVariant& variant = {});

// One module holding each tune as a subsong of its own, in turn: each tune's last row jumps
// back to its own first order, which ends a subsong, so the orders of the next tune are only
// reached as the next subsong. Title, samples and waveforms are the first tune's.
std::string subsongModuleBytes(const std::vector<DemoTune>& tunes);

// How long one pass through the tune plays, from its steps, speed and tempo.
double tuneSeconds(const DemoTune& tune);

} // namespace tools
