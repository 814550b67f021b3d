// What levelling costs and what it achieves: the processor time to measure a minute of music
// (the whole measure, and the decoder's render alone within it), and the spread of loudness
// (max - min, EBU R128 integrated) of real modules as vorn --output writes them, without and
// with --level, measured with libebur128 and with ffmpeg's ebur128 filter as an outside
// check. The real modules are those of Debian's pingus-data and pachi-data, installed here
// with ffmpeg (scripts/install-deps.sh) when they are missing; the generated pair 12 dB apart is
// measured the same way. Last, the sound device's bytes in each second while vorn plays a
// real module with and without --level: with it, that song and the next are measured
// meanwhile, which must take nothing from the sound.

#include "bench/median.h"
#include "bench/player_runs.h"
#include "player/engine/loudness.h"
#include "tests/support/alsa_home.h"
#include "tests/support/demo_tunes.h"
#include "tests/support/files.h"
#include "tests/support/multiplexer_session.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/wave_loudness.h"
#include "tools/module_writer.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::shellQuoted;

// A folder that is not there adds no modules and stops nothing, since realModules opens each with
// an error code.
const char* const realFolders[] = {"/usr/share/games/pingus/data/music", "/usr/share/pachi/music"};

// Seconds of processor time spent by the calling thread alone. Only the difference of two readings
// means anything: time spent waiting or in other processes does not enter it, and neither would
// work handed to another thread.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Takes every regular file directly inside the folders, whatever its extension; a file that does
// not load as a song is dropped later by the functions that use it.
std::vector<fs::path> realModules() {
    std::vector<fs::path> found;
    for (const char* folder : realFolders) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error))
            if (entry.is_regular_file()) found.push_back(entry.path());
    }
    // Directory order is unspecified; sorting by path keeps the table's rows, and the module that
    // main picks with front(), the same from run to run.
    std::sort(found.begin(), found.end());
    return found;
}

// ffmpeg's figures of a WAV file: integrated loudness and sample peak; NaN when it gives none.
testing_support::WaveLoudness ffmpegLoudness(const fs::path& wave) {
    // Both figures stay NaN when ffmpeg cannot run or prints no summary, so a missing figure
    // cannot pass for a loudness of 0.
    testing_support::WaveLoudness measured{NAN, NAN};
    // ffmpeg logs to standard error, which popen does not read, hence 2>&1; the null output
    // discards the decoded sound.
    const std::string command = "ffmpeg -hide_banner -nostats -i " + shellQuoted(wave.string()) +
                                " -filter_complex ebur128=peak=sample -f null - 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return measured;
    char line[512];
    bool summary = false;
    while (std::fgets(line, sizeof line, pipe)) {
        const std::string text = line;
        // The filter also logs running figures with an "I:" of their own while it works. Only the
        // lines from the summary on hold the values for the whole file.
        if (text.find("Summary:") != std::string::npos) summary = true;
        if (!summary) continue;
        // Skips the two characters of the label; atof then passes over the blanks and stops at the
        // unit, so "I: -14.3 LUFS" gives -14.3.
        if (const std::size_t at = text.find("I:"); at != std::string::npos)
            measured.lufs = std::atof(text.c_str() + at + 2);
        if (const std::size_t at = text.find("Peak:"); at != std::string::npos)
            measured.peakDb = std::atof(text.c_str() + at + 5);
    }
    ::pclose(pipe);
    return measured;
}

// Writes the module to a WAV file by running the player through the shell, with home as its HOME
// and no terminal input. True only for a normal exit with status 0; a run that timeout ends after
// 300 seconds counts as failed.
bool render(const fs::path& home, const fs::path& module, const fs::path& wave, bool level) {
    const std::string command = "HOME=" + shellQuoted(home.string()) + " VORN_PLAYER= timeout 300 '" +
                                VORN_PATH + "'" + (level ? " --level" : "") + " --output " +
                                shellQuoted(wave.string()) + " " + shellQuoted(module.string()) +
                                " </dev/null >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Processor time per minute of music: the whole measure, and the decoder alone.
void measuringCost(const std::vector<fs::path>& modules, const std::string& generated) {
    std::vector<double> measurePerMinute;
    std::vector<double> renderPerMinute;
    // Appends one figure to each of the two lists per run, or to neither, so the lists stay
    // equally long. It gives up on a module that does not load, has no length or yields no
    // loudness.
    auto add = [&](const std::string& bytes) {
        for (int run = 0; run < 3; ++run) {
            player::SongLoad load = player::loadSong(bytes);
            if (!load.song.module) return;
            const double minutes = load.song.info.seconds / 60;
            // The length divides both figures below.
            if (minutes <= 0) return;
            const double start = threadSeconds();
            const auto loudness = player::measureLoudness(load.song);
            const double measured = threadSeconds() - start;
            // A fresh load, so that the render alone starts from the beginning and not from a song
            // already measured. Both loads lie outside the timed spans.
            player::SongLoad again = player::loadSong(bytes);
            std::vector<float> samples(player::renderBlockFrames * player::outputChannels);
            const double renderStart = threadSeconds();
            // The body is empty because only the time counts: each block overwrites the last,
            // until a return of 0 frames marks the end.
            while (player::renderFrames(again.song, samples.data(), player::renderBlockFrames) != 0) {
            }
            const double rendered = threadSeconds() - renderStart;
            if (!loudness) return;
            // Seconds of work per minute of music, in milliseconds: 0.3 s spent on a song of 2
            // minutes gives 150 ms.
            measurePerMinute.push_back(measured / minutes * 1000);
            renderPerMinute.push_back(rendered / minutes * 1000);
        }
    };
    add(generated);
    // median reads the middle element and so needs at least one value; NaN is printed when the
    // tune gave none.
    const double generatedMeasure = measurePerMinute.empty() ? NAN : bench::median(measurePerMinute);
    const double generatedRender = renderPerMinute.empty() ? NAN : bench::median(renderPerMinute);
    std::printf("Measuring a minute of music (processor time, median of 3 runs):\n");
    std::printf("  generated 4-channel MOD: %7.1f ms (the decoder's render alone %7.1f ms)\n",
                generatedMeasure, generatedRender);
    // The lambda holds these lists by reference, so the generated tune's runs would otherwise
    // count among those of the real modules.
    measurePerMinute.clear();
    renderPerMinute.clear();
    for (const fs::path& module : modules)
        add(testing_support::fileBytes(module));
    if (measurePerMinute.empty()) return;
    std::printf("  real modules (%zu runs):   %7.1f ms (the decoder's render alone %7.1f ms)\n",
                measurePerMinute.size(), bench::median(measurePerMinute),
                bench::median(renderPerMinute));
}

// One module's line in the table: the unmarked figures come from waveLoudness, the Outside ones
// from ffmpeg, each for the file written without and with levelling.
struct Row {
    std::string name;
    testing_support::WaveLoudness plain, levelled, plainOutside, levelledOutside;
};

// The member pointer picks which of the four measurements to compare, so one loop serves every
// column. Loudness of -20.1 and -8.1 LUFS gives a spread of 12.00 LU.
void spreadOf(const std::vector<Row>& rows, const char* what,
              testing_support::WaveLoudness Row::*figure) {
    double low = HUGE_VAL;
    double high = -HUGE_VAL;
    for (const Row& row : rows) {
        // The running value must stay the first argument: a NaN compares false, so min and max
        // then return that first argument and a module without a figure leaves the range alone.
        low = std::min(low, (row.*figure).lufs);
        high = std::max(high, (row.*figure).lufs);
    }
    std::printf("  %-34s %6.2f LU  (%.2f to %.2f LUFS)\n", what, high - low, low, high);
}

// Writes each module twice, measures both files with both tools, then prints the table and the
// four spreads.
void levelledSpread(const fs::path& folder, const std::vector<fs::path>& modules,
                    const char* title) {
    std::vector<Row> rows;
    for (const fs::path& module : modules) {
        Row row{module.filename().string(), {}, {}, {}, {}};
        // These two files are overwritten for every module, so all four measurements must be done
        // before the next one is rendered.
        const fs::path plainWave = folder / "plain.wav";
        const fs::path levelWave = folder / "level.wav";
        // A module that fails either way is named here and left out of the table and the spreads,
        // so all columns cover the same modules.
        if (!render(folder, module, plainWave, false) || !render(folder, module, levelWave, true)) {
            std::printf("  %-26s not written\n", row.name.c_str());
            continue;
        }
        row.plain = testing_support::waveLoudness(
            *testing_support::readWave(testing_support::fileBytes(plainWave)));
        row.levelled = testing_support::waveLoudness(
            *testing_support::readWave(testing_support::fileBytes(levelWave)));
        row.plainOutside = ffmpegLoudness(plainWave);
        row.levelledOutside = ffmpegLoudness(levelWave);
        rows.push_back(row);
    }
    std::printf("\n%s\n  %-26s %18s %26s\n", title, "", "as written",
                "levelled (peak dBFS)");
    std::printf("  %-26s %9s %8s %9s %8s %8s\n", "module", "libebur", "ffmpeg", "libebur",
                "ffmpeg", "peak");
    for (const Row& row : rows)
        std::printf("  %-26s %9.2f %8.2f %9.2f %8.2f %8.2f\n", row.name.c_str(), row.plain.lufs,
                    row.plainOutside.lufs, row.levelled.lufs, row.levelledOutside.lufs,
                    row.levelled.peakDb);
    if (rows.empty()) return;
    std::printf("Spread (max - min) of %zu modules:\n", rows.size());
    spreadOf(rows, "as written (libebur128)", &Row::plain);
    spreadOf(rows, "as written (ffmpeg)", &Row::plainOutside);
    spreadOf(rows, "levelled (libebur128)", &Row::levelled);
    spreadOf(rows, "levelled (ffmpeg)", &Row::levelledOutside);
}

// The device's bytes in each of 12 seconds of playing the module, levelling off and on.
void deviceWhileMeasuring(const fs::path& folder, const fs::path& module) {
    using namespace std::chrono_literals;
    // Comes to 384000 bytes a second; the 95 % limit below is then 364800.
    constexpr double cardRate = 48000.0 * 8;
    // A home of its own keeps this sound route apart from the one main sets up in the scratch
    // folder itself.
    const fs::path home = folder / "paced";
    fs::create_directories(home);
    const fs::path fifo = folder / "paced.fifo";
    testing_support::routeSoundToFile(home, fifo);
    std::printf("\nThe device's bytes a second playing %s (the rate is %.0f):\n",
                module.filename().c_str(), cardRate);
    for (const bool level : {false, true}) {
        // A new device for each pass, made before the player starts and destroyed after its
        // session, keeps the seconds of one pass out of the other.
        bench::PacedDevice device(fifo);
        std::vector<std::string> arguments{module.string()};
        if (level) arguments.insert(arguments.begin(), "--level");
        testing_support::PtyProgram program{VORN_PATH, arguments, {}, {}, 25, 80};
        program.environment = {"HOME=" + home.string(), "VORN_PLAYER"};
        testing_support::PtySession session(program);
        testing_support::pumpUntil(session, [](const auto& screen) {
            return testing_support::screenContains(screen, "Playing");
        });
        testing_support::pumpFor(session, 13s);
        // Taken before Esc is sent, so that the silence after the player's end is not counted.
        std::vector<double> seconds = device.secondsSoFar();
        testing_support::sendBytes(session, "\x1b");
        testing_support::waitForExit(session);
        // Pads with zeros up to 13 entries, which the range below needs. A second without an entry
        // thus counts as no sound: with 11 entries, two of the twelve seconds are 0.
        seconds.resize(std::max<std::size_t>(seconds.size(), 13));
        // Leaves out the first second, which includes the start, and keeps the following twelve.
        const std::vector<double> played(seconds.begin() + 1, seconds.begin() + 13);
        const double lowest = *std::min_element(played.begin(), played.end());
        std::printf("  %-14s poorest second %7.0f (%5.1f %%), median %7.0f, %d of 12 below 95 %%\n",
                    level ? "with --level" : "without", lowest, lowest / cardRate * 100,
                    bench::median(played),
                    static_cast<int>(std::count_if(played.begin(), played.end(),
                                                   [](double b) { return b < cardRate * 0.95; })));
    }
}

} // namespace

// Installing comes before the search for modules, so that newly installed ones are found. Without
// any, the generated modules are still measured and the device part is skipped.
int main() {
    testing_support::ScratchDirectory scratch;
    // render passes this same folder as HOME, so its runs of the player find this sound route.
    testing_support::routeSoundToMissingCard(scratch.path);
    // Installs only what is missing.
    const std::string install =
        std::string("'") + SOURCE_DIR + "/scripts/install-deps.sh' pingus-data pachi-data ffmpeg";
    if (std::system(install.c_str()) != 0)
        std::printf("pingus-data, pachi-data or ffmpeg could not be installed: what they give is "
                    "left out\n");
    const std::vector<fs::path> modules = realModules();
    // A minute of the generated tune.
    tools::DemoTune tune = testing_support::longTune(testing_support::tuneNamed("bounce.mod"));
    while (tools::tuneSeconds(tune) < 60) {
        // Melody and bass are doubled together to keep their proportion, until the tune lasts at
        // least 60 seconds.
        tune.melody += tune.melody;
        tune.bassLine += tune.bassLine;
    }
    measuringCost(modules, tools::moduleBytes(tune));

    const tools::DemoTune pairTune = testing_support::tuneNamed("bounce.mod");
    tools::ModuleVariant soft;
    // A quarter of the volume is 20 * log10(1/4), about -12 dB, which is the distance named in the
    // title below.
    soft.volumeDivisor = 4;
    testing_support::writeBytes(scratch.path / "loud.mod", tools::moduleBytes(pairTune));
    testing_support::writeBytes(scratch.path / "soft.mod", tools::moduleBytes(pairTune, soft));
    levelledSpread(scratch.path, {scratch.path / "loud.mod", scratch.path / "soft.mod"},
                   "Generated modules 12 dB apart (LUFS):");
    levelledSpread(scratch.path, modules, "Real modules of pingus-data and pachi-data (LUFS):");
    if (!modules.empty()) deviceWhileMeasuring(scratch.path, modules.front());
    return 0;
}
