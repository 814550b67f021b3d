// vorn's engine against its terminal, beside the vorn of another build (an earlier commit's,
// named by the first argument) and openmpt123, in one run, on the same ALSA "default" device
// (the "file" plugin into a FIFO read at a card's pace, through a HOME of the benchmark's
// own):
// - the sound bytes the device gets in each second of 15 s in which the terminal takes
//   nothing (its output stopped, the pattern view on);
// - wake-ups a second and processor time a minute playing with the names view, 4 and 32
//   channels, on a device that takes the sound in portions of 0.1 s, as a sound server does;
//   the processor time also against the decoder alone rendering the same module at full
//   speed (its read calls and nothing else);
// - how long a key (V, Tab, +) takes to change the screen: median and worst.

#include "bench/median.h"
#include "bench/player_runs.h"
#include "player/engine/song.h"
#include "tests/support/alsa_home.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <termios.h>

namespace {

using bench::median;
using bench::msUntil;
using bench::PacedDevice;
using bench::Peer;
using bench::ScreenRun;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr double cardRate = 48000.0 * 8;

double processorSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The decoder alone: the module rendered block by block to its end, as fast as it goes;
// processor seconds per minute of music.
double decoderAlonePerMinute(const fs::path& module) {
    player::SongLoad load = player::loadSong(testing_support::fileBytes(module));
    std::vector<float> samples(player::renderBlockFrames * player::outputChannels);
    const double start = processorSeconds();
    std::size_t frames = 0;
    while (const std::size_t rendered =
               player::renderFrames(load.song, samples.data(), player::renderBlockFrames))
        frames += rendered;
    const double minutes = static_cast<double>(frames) / player::sampleRate / 60;
    return (processorSeconds() - start) / minutes;
}

testing_support::PtyProgram programOf(const Peer& peer, const fs::path& module,
                                      const fs::path& home) {
    std::vector<std::string> arguments = peer.arguments;
    arguments.push_back(module.string());
    testing_support::PtyProgram program{peer.path, arguments, {}, {}, 25, 80};
    program.environment = {"HOME=" + home.string(), "VORN_PLAYER"};
    return program;
}

struct UnreadRun {
    double lowest = 0;    // bytes in the poorest second
    double middle = 0;    // the median second
    int shortSeconds = 0; // seconds below 95 % of the rate
};

// The player plays with its screen on; then its terminal takes nothing for 15 s.
UnreadRun unreadRun(const Peer& peer, const fs::path& module, const fs::path& home,
                    const fs::path& fifo) {
    PacedDevice device(fifo);
    testing_support::PtySession session(programOf(peer, module, home));
    testing_support::pumpUntil(session, [&](const auto& screen) {
        return testing_support::screenContains(screen, peer.startedText);
    });
    testing_support::sendBytes(session, peer.view);
    testing_support::pumpFor(session, 1500ms);
    ::tcflow(session.slave, TCOOFF);
    // The seconds that begin after the terminal stopped, each whole.
    const std::size_t first = device.secondsSoFar().size();
    std::this_thread::sleep_for(16s);
    std::vector<double> seconds = device.secondsSoFar();
    ::tcflow(session.slave, TCOON);
    testing_support::pumpFor(session, 500ms);
    testing_support::sendBytes(session, peer.quit);
    testing_support::waitForExit(session);
    seconds.resize(std::max(seconds.size(), first + 15));
    const std::vector<double> unread(seconds.begin() + static_cast<std::ptrdiff_t>(first),
                                     seconds.begin() + static_cast<std::ptrdiff_t>(first + 15));
    UnreadRun run;
    run.lowest = *std::min_element(unread.begin(), unread.end());
    run.middle = median(unread);
    run.shortSeconds = static_cast<int>(
        std::count_if(unread.begin(), unread.end(), [](double b) { return b < cardRate * 0.95; }));
    return run;
}

struct KeyTimes {
    std::vector<double> v, tab, plus; // milliseconds from the key to the screen showing it
};

// V turns the pattern view on, Tab back to the names, + raises the volume (and - takes it
// back, unmeasured), at moments that fall anywhere in the frames.
KeyTimes keyTimes(const std::string& vorn, const fs::path& module, const fs::path& home,
                  const fs::path& fifo, int rounds) {
    PacedDevice device(fifo);
    const Peer peer{vorn, {}, "Playing", " ", "\x1b", ""};
    testing_support::PtySession session(programOf(peer, module, home));
    testing_support::pumpUntil(session, [](const auto& screen) {
        return testing_support::screenContains(screen, "Playing");
    });
    testing_support::pumpFor(session, 500ms);
    KeyTimes times;
    using testing_support::screenContains;
    for (int round = 0; round < rounds; ++round) {
        times.v.push_back(msUntil(session, "v", [](const auto& s) {
            return screenContains(s, "channels 1-4 of 4") && screenContains(s, " .. ");
        }));
        testing_support::pumpFor(session, std::chrono::milliseconds(37 + 13 * round % 50));
        times.tab.push_back(msUntil(
            session, "\t", [](const auto& s) { return !screenContains(s, "channels 1-"); }));
        testing_support::pumpFor(session, std::chrono::milliseconds(41 + 17 * round % 50));
        times.plus.push_back(msUntil(
            session, "+", [](const auto& s) { return screenContains(s, "Volume +1.0 dB"); }));
        msUntil(session, "-", [](const auto& s) { return screenContains(s, "Volume +0.0 dB"); });
        testing_support::pumpFor(session, std::chrono::milliseconds(29 + 11 * round % 50));
    }
    testing_support::sendBytes(session, "\x1b");
    testing_support::waitForExit(session);
    return times;
}

void printKeys(const char* name, const KeyTimes& times) {
    auto worst = [](const std::vector<double>& t) { return *std::max_element(t.begin(), t.end()); };
    std::printf("  %-14s V %5.1f ms (worst %5.1f)   Tab %5.1f ms (worst %5.1f)   + %5.1f ms (worst "
                "%5.1f)\n",
                name, median(times.v), worst(times.v), median(times.tab), worst(times.tab),
                median(times.plus), worst(times.plus));
}

} // namespace

// The first argument names the other build of vorn ("" for none); a second one, "unread",
// "playing" or "keys", measures only that part.
int main(int argc, char** argv) {
    const std::string earlier = argc > 1 ? argv[1] : "";
    const std::string part = argc > 2 ? argv[2] : "";
    auto measures = [&](const char* name) { return part.empty() || part == name; };
    if (!testing_support::openmpt123Installed()) {
        std::printf("openmpt123 is not installed\n");
        return 1;
    }
    const fs::path folder =
        fs::temp_directory_path() / ("engine-bench-" + std::to_string(getpid()));
    const fs::path home = folder / "paced";
    fs::create_directories(home);
    const fs::path fifo = folder / "paced.fifo";
    testing_support::routeSoundToFile(home, fifo);
    const fs::path small = folder / "small.mod"; // 4 channels
    const fs::path wide = folder / "wide.mod";   // 32 channels
    testing_support::writeBytes(small, bench::longModule(100));
    testing_support::writeBytes(wide, testing_support::widenedModule(bench::longModule(8), 8));

    std::vector<Peer> players{{VORN_PATH, {}, "Playing", " ", "\x1b", ""}};
    std::vector<std::string> names{"vorn"};
    if (!earlier.empty()) {
        players.push_back({earlier, {}, "Playing", " ", "\x1b", ""});
        names.emplace_back("vorn before");
    }
    players.push_back({"/usr/bin/openmpt123", {"--driver", "portaudio"}, "Position", " ", "q", ""});
    names.emplace_back("openmpt123");

    if (measures("unread")) {
        std::printf(
            "the terminal takes nothing for 15 s, 4 channels (vorn with the pattern view on);"
            " the device's bytes a second (the rate is %.0f):\n",
            cardRate);
        for (std::size_t i = 0; i < players.size(); ++i) {
            Peer peer = players[i];
            if (peer.path != "/usr/bin/openmpt123") peer.view = "v";
            const UnreadRun run = unreadRun(peer, small, home, fifo);
            std::printf(
                "  %-14s poorest second %7.0f (%5.1f %%), median %7.0f, %d of 15 below 95 %%\n",
                names[i].c_str(), run.lowest, run.lowest / cardRate * 100, run.middle,
                run.shortSeconds);
        }
    }

    if (measures("playing")) {
        constexpr int rounds = 3;
        constexpr double seconds = 6;
        std::printf(
            "playing, names view, on a device that takes 0.1 s portions (%.0f s, median of %d):\n",
            seconds, rounds);
        for (const auto& [label, module] :
             {std::pair{"4 channels", small}, std::pair{"32 channels", wide}}) {
            std::vector<ScreenRun> runs;
            for (const Peer& peer : players) {
                std::vector<double> cpu, wakes;
                for (int round = 0; round < rounds; ++round) {
                    PacedDevice device(fifo, 0.1);
                    const ScreenRun run = bench::screenRun(peer, module, home, seconds, false);
                    cpu.push_back(run.cpuPerMinute);
                    wakes.push_back(run.wakeUpsPerSecond);
                }
                runs.push_back({0, median(cpu), median(wakes)});
            }
            const double alone = decoderAlonePerMinute(module);
            std::printf("  %s: the decoder alone %.3f s processor a minute\n", label, alone);
            for (std::size_t i = 0; i < players.size(); ++i)
                std::printf(
                    "    %-14s %5.1f wake-ups/s, %.3f s processor a minute: %.2fx openmpt123,"
                    " %.2fx the decoder alone\n",
                    names[i].c_str(), runs[i].wakeUpsPerSecond, runs[i].cpuPerMinute,
                    runs[i].cpuPerMinute / runs.back().cpuPerMinute, runs[i].cpuPerMinute / alone);
        }
    }

    if (measures("keys")) {
        constexpr int keyRounds = 15;
        std::printf("a key to the screen's change (%d of each, 4 channels):\n", keyRounds);
        printKeys("vorn", keyTimes(VORN_PATH, small, home, fifo, keyRounds));
        if (!earlier.empty())
            printKeys("vorn before", keyTimes(earlier, small, home, fifo, keyRounds));
    }
    fs::remove_all(folder);
    return 0;
}
