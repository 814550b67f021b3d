// vorn playing while its play list's facts are read in the background, beside the same song in
// a folder of its own, in one run, on a device paced like a card (bench/player_runs.h):
// - the sound bytes the device gets in each second of 10 s: the poorest and the seconds below
//   95 % of the rate;
// - how long + takes to change the screen (20 times): median and worst;
// - how many entries the background read in those seconds, and at what rate.
// A second argument, a number of busy threads, runs that many spinning threads beside vorn
// (every core busy: the reader, at the lowest priority, then takes what is left).

#include "bench/median.h"
#include "bench/player_runs.h"
#include "tests/support/alsa_home.h"
#include "tests/support/short_songs.h"
#include "tools/module_writer.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <regex>
#include <thread>

namespace {

using bench::msUntil;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::screenContains;

constexpr double cardRate = 48000.0 * 8;
constexpr int others = 3000; // modules beside the one played
constexpr double playSeconds = 10;
constexpr int keyRounds = 20;

struct FillRun {
    double poorest = 0;
    int shortSeconds = 0;
    std::vector<double> keyMs;
    long read = 0; // entries read by the end
    double seconds = 0;
};

// The entries read, from the list's line: its entries less those not read yet.
long entriesRead(const testing_support::VtermScreen& screen) {
    static const std::regex line(
        "Play list  ([0-9]+) entr[a-z]+  [0-9:]+( \\+ ([0-9]+) not read yet)?");
    for (int row = 1; row <= screen.rows; ++row) {
        std::smatch found;
        const std::string text = testing_support::rowText(screen, row);
        if (std::regex_search(text, found, line))
            return std::stol(found[1]) - (found[3].matched ? std::stol(found[3]) : 0);
    }
    return -1;
}

FillRun fillRun(const fs::path& module, const fs::path& home, const fs::path& fifo) {
    bench::PacedDevice device(fifo);
    testing_support::PtyProgram program{VORN_PATH, {module.string()}, {}, {}, 25, 80};
    program.environment = {"HOME=" + home.string(), "VORN_PLAYER"};
    testing_support::PtySession session(program);
    testing_support::pumpUntil(session, [](const auto& s) { return screenContains(s, "Playing"); });
    const auto start = Clock::now();
    const std::size_t firstSecond = device.secondsSoFar().size();
    FillRun run;
    for (int round = 0; round < keyRounds; ++round) {
        run.keyMs.push_back(msUntil(
            session, "+", [](const auto& s) { return screenContains(s, "Volume +1.0 dB"); }));
        msUntil(session, "-", [](const auto& s) { return screenContains(s, "Volume +0.0 dB"); });
        testing_support::pumpFor(
            session,
            std::chrono::milliseconds(static_cast<int>(playSeconds * 1000 / keyRounds) - 20));
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    testing_support::sendBytes(session, "E");
    testing_support::pumpUntil(session, [](const auto& s) { return entriesRead(s) >= 0; });
    run.read = entriesRead(session.screen);
    testing_support::sendBytes(session, "\x1b");
    testing_support::waitForExit(session);
    const std::vector<double> seconds = device.secondsSoFar();
    // Whole seconds only: the first one the song started in and the last one are partial.
    std::vector<double> whole(
        seconds.begin() + static_cast<std::ptrdiff_t>(std::min(firstSecond + 1, seconds.size())),
        seconds.end() - (seconds.empty() ? 0 : 1));
    run.poorest = whole.empty() ? 0 : *std::min_element(whole.begin(), whole.end());
    run.shortSeconds = static_cast<int>(
        std::count_if(whole.begin(), whole.end(), [](double b) { return b < cardRate * 0.95; }));
    return run;
}

void print(const char* name, const FillRun& run) {
    std::printf("  %-26s poorest second %5.1f %%, %d below 95 %%;  + %5.1f ms (worst %6.1f);"
                "  %ld entries read, %.0f a second\n",
                name, run.poorest / cardRate * 100, run.shortSeconds, bench::median(run.keyMs),
                *std::max_element(run.keyMs.begin(), run.keyMs.end()), run.read,
                static_cast<double>(run.read) / run.seconds);
}

} // namespace

int main(int argc, char** argv) {
    const int busy = argc > 1 ? std::atoi(argv[1]) : 0;
    const fs::path folder =
        fs::temp_directory_path() / ("list-fill-bench-" + std::to_string(getpid()));
    const fs::path home = folder / "home";
    const fs::path alone = folder / "alone";
    const fs::path crowded = folder / "crowded";
    for (const fs::path& path : {home, alone, crowded})
        fs::create_directories(path);
    const fs::path fifo = folder / "paced.fifo";
    testing_support::routeSoundToFile(home, fifo);
    const std::string song = bench::longModule(100);
    testing_support::writeBytes(alone / "PLAYED.MOD", song);
    testing_support::writeBytes(crowded / "PLAYED.MOD", song);
    for (int i = 0; i < others; ++i)
        testing_support::writeBytes(crowded / ("TUNE" + std::to_string(i) + ".MOD"),
                                    tools::moduleBytes(testing_support::shortTune(i)));

    std::atomic<bool> spinning{true};
    std::vector<std::jthread> spinners;
    for (int i = 0; i < busy; ++i)
        spinners.emplace_back([&] {
            while (spinning) {
            }
        });
    std::printf("vorn playing for %.0f s, %d busy threads beside it, %u cores:\n", playSeconds,
                busy, std::thread::hardware_concurrency());
    print("the song alone", fillRun(alone / "PLAYED.MOD", home, fifo));
    print("among 3,000 modules to read", fillRun(crowded / "PLAYED.MOD", home, fifo));
    spinning = false;
    spinners.clear();
    fs::remove_all(folder);
    return 0;
}
