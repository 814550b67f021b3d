/*
 * Turns tunes written as text (notes, a bass line and a drum pattern) into the bytes of a
 * four-channel tracker module, with the instruments synthesized here as well. moduleOf first makes
 * the whole header and pattern area as zero bytes and fills it in at fixed offsets, then has
 * putTune write each tune into its own run of patterns, and appends the sample data last. One tune
 * and several take the same path and differ in the effect on a tune's last row. The result depends
 * on the arguments alone: no file is touched, and the drum noise has a fixed seed.
 */
#include "tools/module_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <sstream>
#include <stdexcept>

namespace tools {

namespace {

// Layout of the 31-sample module format.
constexpr std::size_t moduleTitleLength = 20;
constexpr std::size_t moduleSampleHeaderSize = 30; // name 22, length, tune, volume, loop
// The offsets build on each other: 20 + 31 * 30 = 950, the order table's 128 bytes end at 1080,
// and the four signature bytes end at 1084.
constexpr std::size_t moduleSongLengthOffset = 950;
constexpr std::size_t moduleOrderTableOffset = 952;
constexpr std::size_t moduleSignatureOffset = 1080;
constexpr std::size_t modulePatternOffset = 1084;
constexpr std::size_t moduleRowsPerPattern = 64;
constexpr std::size_t moduleCellSize = 4;
constexpr std::size_t moduleChannels = 4;
constexpr std::size_t moduleSamples = 31;
constexpr std::size_t moduleSampleNameLength = 22;

// Cells count samples from 1, because 0 means no sample. These numbers must match the order of the
// samples vector in moduleOf.
constexpr int leadSample = 1;
constexpr int bassSample = 2;
constexpr int drumSample = 3;
constexpr int controlChannel = 3; // speed and the closing pattern break
constexpr int drumChannel = 2;    // its first row also carries the tempo
constexpr int drumPeriod = 160;

// Amiga periods of octaves 1 to 3, C to B.
constexpr int periods[3][12] = {
    {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453},
    {428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226},
    {214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113},
};

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> result;
    std::istringstream in{std::string(text)};
    for (std::string word; in >> word;)
        result.push_back(word);
    return result;
}

// The period of a note such as "C2" or "F#3"; 0 for a step that holds the note before.
int periodOf(const std::string& note) {
    if (note == ".") return 0;
    // A letter's position is its semitone in the octave, with blanks where the sharps lie: F is at
    // 5, so "F#3" reads periods[2][6], which is 151.
    static constexpr std::string_view letters = "C D EF G A B";
    auto letter = letters.find(note.empty() ? '?' : note[0]);
    bool sharp = note.size() == 3 && note[1] == '#';
    char octave = note.back();
    if (letter == std::string_view::npos || note.size() != (sharp ? 3u : 2u) || octave < '1' ||
        octave > '3')
        throw std::invalid_argument("not a note: " + note);
    return periods[octave - '1'][letter + (sharp ? 1 : 0)];
}

// Expects a phase from 0 up to but not including 1, and stays within -1 and 1. The triangle starts
// at its lowest point and peaks at phase 0.5.
double waveAt(Waveform wave, double phase) {
    switch (wave) {
    case Waveform::square:
        return phase < 0.5 ? 1.0 : -1.0;
    case Waveform::sawtooth:
        return 2.0 * phase - 1.0;
    case Waveform::triangle:
        return 1.0 - 4.0 * std::abs(phase - 0.5);
    case Waveform::sine:
        return std::sin(2.0 * std::numbers::pi * phase);
    }
    return 0;
}

struct Sample {
    std::string name;
    std::string data; // 8-bit signed
    int volume = 64;
    std::size_t loopStart = 0;  // bytes
    std::size_t loopLength = 0; // bytes; 0 for a sample that plays once
};

// A waveform that starts loud, fades for half its length and then loops its last cycles,
// so a note rings until the next one.
Sample instrument(std::string name, Waveform wave, std::size_t cycleBytes, int volume) {
    // The second half is the loop. cycleBytes has to divide 1024, as 32 and 64 do, so that the
    // jump back from the last byte to byte 1024 continues the wave without a click.
    Sample sample{std::move(name), {}, volume, 1024, 1024};
    for (std::size_t i = 0; i < 2048; ++i) {
        // The fade arrives at 0.6 just where the loop begins and stays there, so the repeats
        // neither pulse nor step in level.
        double fade = i < 1024 ? 1.0 - 0.4 * static_cast<double>(i) / 1024.0 : 0.6;
        double phase = static_cast<double>(i % cycleBytes) / static_cast<double>(cycleBytes);
        sample.data += static_cast<char>(std::lround(100.0 * fade * waveAt(wave, phase)));
    }
    return sample;
}

Sample drum() {
    Sample sample{"noise drum", {}, 40, 0, 0};
    std::uint32_t noise = 12345;
    for (int i = 0; i < 1500; ++i) {
        // Unsigned arithmetic wraps, which the generator relies on; bits 16 to 23 become the noise
        // value.
        noise = noise * 1103515245u + 12345u;
        // The first two bytes are silent because a sample that plays once gets a loop of one word
        // at its start: a player that keeps repeating that word then adds no tone.
        double level = i < 2 ? 0.0 : std::exp(-static_cast<double>(i) / 300.0);
        sample.data += static_cast<char>(
            std::lround(110.0 * level * (static_cast<int>((noise >> 16) & 0xFF) - 128) / 128.0));
    }
    return sample;
}

// The format stores words with the high byte first.
void putWord(std::string& out, std::size_t at, std::size_t value) {
    out[at] = static_cast<char>((value >> 8) & 0xFF);
    out[at + 1] = static_cast<char>(value & 0xFF);
}

// The sample number is split over bytes 0 and 2 around the 12-bit period: sample 1 at period 428
// (0x1AC) without an effect gives 01 AC 10 00. All four bytes are replaced, including an effect
// already there.
void putCell(std::string& out, std::size_t at, int sample, int period, int effect, int parameter) {
    out[at] = static_cast<char>((sample & 0xF0) | ((period >> 8) & 0x0F));
    out[at + 1] = static_cast<char>(period & 0xFF);
    out[at + 2] = static_cast<char>(((sample & 0x0F) << 4) | (effect & 0x0F));
    out[at + 3] = static_cast<char>(parameter & 0xFF);
}

// The melody alone sets the length; bass and drums repeat under it.
std::size_t totalRows(const DemoTune& tune) {
    return words(tune.melody).size() * static_cast<std::size_t>(tune.stepRows);
}

} // namespace

double tuneSeconds(const DemoTune& tune) {
    return static_cast<double>(totalRows(tune)) * tune.speed * 2.5 / tune.tempo;
}

namespace {

enum class TuneEnd {
    songEnd,      // a pattern break after the last step: the next order, or the song's end
    loopToItself, // a jump back to the tune's first order: the end of a subsong
};

// Rounds up, so 64 rows need one pattern and 65 need two.
std::size_t patternsOf(const DemoTune& tune) {
    return (totalRows(tune) + moduleRowsPerPattern - 1) / moduleRowsPerPattern;
}

// Writes the tune's steps into the patterns from firstPattern on.
void putTune(std::string& out, const DemoTune& tune, std::size_t firstPattern, TuneEnd end,
             const ModuleVariant& variant) {
    const auto melody = words(tune.melody);
    const auto bass = words(tune.bassLine);
    const std::size_t rows = totalRows(tune);
    const std::size_t rowBytes = moduleChannels * moduleCellSize;
    const std::size_t first = modulePatternOffset + firstPattern * moduleRowsPerPattern * rowBytes;
    for (std::size_t step = 0; step < melody.size(); ++step) {
        // Patterns lie back to back, so a step past row 63 lands in the next pattern without
        // special handling.
        std::size_t at = first + step * static_cast<std::size_t>(tune.stepRows) * rowBytes;
        if (int period = periodOf(melody[step]); period && !variant.leadChannelEmpty)
            putCell(out, at, leadSample, period, 0, 0);
        if (!bass.empty())
            if (int period = periodOf(bass[step % bass.size()]))
                putCell(out, at + moduleCellSize, bassSample, period, 0, 0);
        if (!tune.drums.empty() && tune.drums[step % tune.drums.size()] == 'x')
            putCell(out, at + drumChannel * moduleCellSize, drumSample, drumPeriod, 0, 0);
    }
    // Only the effect is added here, since putCell would wipe out a drum hit on the first row.
    // Effect F sets the speed for parameters below 32 and the tempo from 32 up, so the two values
    // need a cell each.
    out[first + drumChannel * moduleCellSize + 2] |= 0x0F;
    out[first + drumChannel * moduleCellSize + 3] = static_cast<char>(tune.tempo);
    putCell(out, first + controlChannel * moduleCellSize, 0, 0, 0x0F, tune.speed);
    const std::size_t last = first + (rows - 1) * rowBytes + controlChannel * moduleCellSize;
    // The jump takes an order number, and firstPattern serves because order i plays pattern i. It
    // is written even when the last pattern is full, or play would run on into the next tune; a
    // pattern break is needed only when rows are left over.
    if (end == TuneEnd::loopToItself)
        putCell(out, last, 0, 0, 0x0B, static_cast<int>(firstPattern));
    else if (rows % moduleRowsPerPattern != 0)
        putCell(out, last, 0, 0, 0x0D, 0);
}

std::string moduleOf(const std::vector<DemoTune>& tunes, TuneEnd end,
                     const ModuleVariant& variant) {
    // The first tune gives the title and both waveforms for the whole module.
    const DemoTune& lead = tunes.front();
    std::vector<Sample> samples = {instrument("lead", lead.lead, 32, 48),
                                   instrument("bass", lead.bass, 64, 56), drum()};
    std::size_t patterns = 0;
    for (const DemoTune& tune : tunes)
        patterns += patternsOf(tune);
    const std::size_t rowBytes = moduleChannels * moduleCellSize;

    std::string out(modulePatternOffset + patterns * moduleRowsPerPattern * rowBytes, '\0');
    // Both lengths are clipped alike, so the replacement never changes the size of out and the
    // later offsets hold. The sample names below work the same way.
    out.replace(0, std::min(lead.title.size(), moduleTitleLength), lead.title, 0,
                moduleTitleLength);
    const std::size_t named = variant.sampleNames.empty() ? samples.size()
                                                          : variant.sampleNames.size();
    // A variant may name more slots than there are samples; the extra ones keep length 0 and carry
    // only text.
    for (std::size_t i = 0; i < std::min(named, moduleSamples); ++i) {
        const std::size_t at = moduleTitleLength + i * moduleSampleHeaderSize;
        const std::string& name =
            variant.sampleNames.empty() ? samples[i].name : variant.sampleNames[i];
        out.replace(at, std::min(name.size(), moduleSampleNameLength), name, 0,
                    moduleSampleNameLength);
    }
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Sample& sample = samples[i];
        std::size_t at = moduleTitleLength + i * moduleSampleHeaderSize;
        // Lengths and loop points are stored in words of two bytes: 2048 bytes become 1024.
        putWord(out, at + 22, sample.data.size() / 2);
        out[at + 25] = static_cast<char>(sample.volume / std::max(variant.volumeDivisor, 1));
        putWord(out, at + 26, sample.loopStart / 2);
        putWord(out, at + 28, sample.loopLength ? sample.loopLength / 2 : 1);
    }
    out[moduleSongLengthOffset] = static_cast<char>(patterns);
    out[moduleSongLengthOffset + 1] = 127;
    // Each pattern is played once, in order. Readers take the highest number in this table to find
    // where the patterns stop and the sample data starts.
    for (std::size_t i = 0; i < patterns; ++i)
        out[moduleOrderTableOffset + i] = static_cast<char>(i);
    out.replace(moduleSignatureOffset, 4, "M.K.");

    std::size_t firstPattern = 0;
    for (const DemoTune& tune : tunes) {
        putTune(out, tune, firstPattern, end, variant);
        firstPattern += patternsOf(tune);
    }
    // The data must follow in the order of the headers, as only their lengths tell where one
    // sample ends.
    for (const Sample& sample : samples)
        out += sample.data;
    return out;
}

} // namespace

std::string moduleBytes(const DemoTune& tune, const ModuleVariant& variant) {
    return moduleOf({tune}, TuneEnd::songEnd, variant);
}

// Each tune loops within its own orders, so a player reaches the later ones only by starting at
// their first order.
std::string subsongModuleBytes(const std::vector<DemoTune>& tunes) {
    if (tunes.empty()) throw std::invalid_argument("a module needs a tune");
    return moduleOf(tunes, TuneEnd::loopToItself, {});
}

const std::vector<DemoTune>& demoTunes() {
    // Adjacent literals join with nothing between them, so a melody line that continues must end
    // in a blank: "F2" and "G2" would otherwise merge into "F2G2", which periodOf rejects.
    static const std::vector<DemoTune> tunes = {
        {"CHIPTUNE.MOD", "chip parade", 4, 140, 2, Waveform::square, Waveform::triangle,
         "C2 E2 G2 C3 G2 E2 C2 E2 F2 A2 C3 F2 A2 C3 A2 F2 "
         "G2 B2 D3 G2 B2 D3 B2 G2 C3 G2 E2 G2 C3 . . .",
         "C1 . C1 . F1 . G1 .", "x...x.x."},
        {"DRIFT.MOD", "slow drift", 6, 110, 2, Waveform::sine, Waveform::sawtooth,
         "A2 . C3 . E3 . D3 C3 B2 . G2 . A2 . . . F2 . A2 . C3 B2 A2 .",
         "A1 . . . F1 . . . G1 . . . E1 . . .", "x......."},
        {"NIGHTRUN.MOD", "night run", 3, 150, 2, Waveform::sawtooth, Waveform::square,
         "E2 E2 G2 E2 A2 E2 B2 A2 E2 E2 G2 E2 D3 C3 B2 A2 E2 E2 G2 E2 A2 E2 B2 A2 "
         "C3 B2 A2 G2 E2 D2 E2 . E2 G2 B2 E3 D3 B2 G2 B2 A2 C3 E3 A2 B2 G2 E2 .",
         "E1 . E1 . A1 . B1 .", "x.x.x.xx"},
        {"Space Trek.mod", "space trek", 5, 125, 2, Waveform::triangle, Waveform::sine,
         "G2 . D3 . G3 . F#3 . E3 . D3 . B2 . . . C3 . E3 . G3 . E3 . D3 . B2 . G2 . . .",
         "G1 . . . C1 . D1 .", "x...x..."},
        {"a-very-long-tune-name.mod", "a very long tune", 4, 135, 2, Waveform::square,
         Waveform::sawtooth,
         "C2 D2 E2 F2 G2 A2 B2 C3 B2 A2 G2 F2 E2 D2 C2 . E2 G2 C3 G2 "
         "E2 G2 C3 E3 D3 C3 B2 A2 G2 F2 E2 D2 C2 E2 G2 C3 . . . .",
         "C1 . G1 . A1 . F1 .", "x.x...x."},
        {"bounce.mod", "bounce", 3, 118, 2, Waveform::triangle, Waveform::square,
         "C3 G2 C3 G2 D3 G2 D3 G2 E3 G2 E3 G2 F3 D3 B2 G2 C3 E3 G3 E3 C3 G2 C3 .", "C1 G1 C1 G1",
         "x.x.xx.x"},
    };
    return tunes;
}

} // namespace tools
