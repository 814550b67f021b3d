// vorn's figures beside openmpt123's, on the same ALSA "default" device (the "file" plugin
// over "null", through a HOME of the benchmark's own): the time from the exec to the first
// period on the device (and how much of it the decoder needs to set itself up), the
// processor time per minute of music, the peak memory, and the bytes the now-playing screen
// sends to the terminal per second.

#include "bench/median.h"
#include "player/song.h"
#include "tests/support/alsa_home.h"
#include "tests/support/pty_session.h"
#include "tools/module_writer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using bench::median;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Run {
    double firstSoundMs = -1; // from the exec to the first bytes on the device
    double cpuSeconds = 0;
    long peakKilobytes = 0;
};

// Runs argv without a terminal (its own session, output discarded) with HOME set, watching
// pcm for the first bytes the device writes.
Run runDetached(const std::vector<std::string>& argv, const fs::path& home, const fs::path& pcm) {
    std::vector<std::string> environment{"HOME=" + home.string(), "VORN_PLAYER="};
    for (char** entry = environ; *entry; ++entry)
        if (std::string_view(*entry).substr(0, 5) != "HOME=" &&
            std::string_view(*entry).substr(0, 12) != "VORN_PLAYER=")
            environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> arguments;
    for (const std::string& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    fs::remove(pcm);
    Run run;
    const auto start = Clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, arguments[0], &actions, &attributes, arguments.data(), envp.data()) !=
        0)
        return run;
    int status = 0;
    rusage usage{};
    for (;;) {
        struct stat info {};
        if (run.firstSoundMs < 0 && ::stat(pcm.c_str(), &info) == 0 && info.st_size > 0)
            run.firstSoundMs = millisecondsSince(start);
        if (::wait4(child, &status, WNOHANG, &usage) == child) break;
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakKilobytes = usage.ru_maxrss;
    return run;
}

// The decoder sets itself up on the first module a process loads (every start of vorn pays
// that); later modules load in the rest of the time.
struct DecoderLoad {
    double firstMs = 0;
    double laterMs = 0; // median
};

DecoderLoad decoderLoad(const std::string& module, int rounds) {
    DecoderLoad load;
    auto start = Clock::now();
    player::loadSong(module);
    load.firstMs = millisecondsSince(start);
    std::vector<double> later;
    for (int round = 0; round < rounds; ++round) {
        start = Clock::now();
        player::loadSong(module);
        later.push_back(millisecondsSince(start));
    }
    load.laterMs = median(later);
    return load;
}

// A tune of about the given number of 64-row patterns.
std::string longModule(int patterns) {
    tools::DemoTune tune = tools::demoTunes().front();
    tune.stepRows = 1;
    tune.melody.clear();
    tune.bassLine.clear();
    for (int i = 0; i < patterns * 16; ++i) {
        tune.melody += "C2 E2 G2 C3 ";
        tune.bassLine += "C1 . G1 . ";
    }
    return tools::moduleBytes(tune);
}

// The same song with 32 channels ("32CH"): the 4 channels as they are, 28 silent ones.
std::string widened(const std::string& module) {
    constexpr std::size_t header = 1084;
    constexpr std::size_t rowCells = 64;
    int patterns = 0;
    for (std::size_t i = 952; i < 952 + 128; ++i)
        patterns = std::max(patterns, static_cast<unsigned char>(module[i]) + 1);
    const std::size_t narrow = rowCells * 4 * 4;
    std::string out = module.substr(0, header);
    out.replace(1080, 4, "32CH");
    for (int p = 0; p < patterns; ++p)
        for (std::size_t row = 0; row < rowCells; ++row) {
            out += module.substr(header + static_cast<std::size_t>(p) * narrow + row * 16, 16);
            out += std::string(28 * 4, '\0');
        }
    out += module.substr(header + static_cast<std::size_t>(patterns) * narrow);
    return out;
}

double processSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 15 && in >> field; ++i)
        if (i >= 14) ticks += std::stod(field);
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct ScreenRun {
    double bytesPerSecond = 0;
    double cpuPerMinute = 0; // processor seconds per minute of music
};

// vorn on the module in a pseudo-terminal without a sound device, paced by the clock, as long
// as seconds.
ScreenRun screenRun(const fs::path& module, const fs::path& home, double seconds) {
    testing_support::PtyProgram program{VORN_PATH, {module.string()}, {}, {}, 25, 80};
    program.environment = {"HOME=" + home.string(), "VORN_PLAYER"};
    testing_support::PtySession session(program);
    testing_support::pumpUntil(session, [](const auto& screen) {
        return testing_support::screenContains(screen, "Playing");
    });
    const std::size_t before = session.output.size();
    const double cpuBefore = processSeconds(session.child);
    testing_support::pumpFor(session, std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
    ScreenRun run;
    run.bytesPerSecond = static_cast<double>(session.output.size() - before) / seconds;
    run.cpuPerMinute = (processSeconds(session.child) - cpuBefore) / seconds * 60;
    testing_support::sendBytes(session, "\x1b");
    testing_support::waitForExit(session);
    return run;
}

} // namespace

int main() {
    if (!testing_support::openmpt123Installed()) {
        std::printf("openmpt123 is not installed\n");
        return 1;
    }
    const fs::path folder = fs::temp_directory_path() / ("player-bench-" + std::to_string(getpid()));
    const fs::path fileHome = folder / "file";
    const fs::path silentHome = folder / "silent";
    fs::create_directories(fileHome);
    fs::create_directories(silentHome);
    const fs::path pcm = folder / "played.raw";
    testing_support::routeSoundToFile(fileHome, pcm);
    testing_support::routeSoundToMissingCard(silentHome);

    const fs::path small = folder / "small.mod";  // about 100 KB
    const fs::path wide = folder / "wide.mod";    // 32 channels
    const fs::path large = folder / "large.mod";  // about 1 MB, 32 channels
    testing_support::writeBytes(small, longModule(100));
    testing_support::writeBytes(wide, widened(longModule(8)));
    testing_support::writeBytes(large, widened(longModule(127)));
    std::printf("modules: %ju, %ju and %ju bytes\n", static_cast<std::uintmax_t>(fs::file_size(small)),
                static_cast<std::uintmax_t>(fs::file_size(wide)),
                static_cast<std::uintmax_t>(fs::file_size(large)));

    const std::vector<std::string> openmpt{"openmpt123", "--batch", "--quiet", "--no-progress",
                                           "--driver", "portaudio"};
    auto with = [](std::vector<std::string> argv, const fs::path& module) {
        argv.push_back(module.string());
        return argv;
    };

    constexpr int rounds = 15;
    std::vector<double> vornStart;
    std::vector<double> openmptStart;
    Run vornSmall;
    Run openmptSmall;
    for (int round = 0; round < rounds; ++round) {
        vornSmall = runDetached({VORN_PATH, small.string()}, fileHome, pcm);
        openmptSmall = runDetached(with(openmpt, small), fileHome, pcm);
        vornStart.push_back(vornSmall.firstSoundMs);
        openmptStart.push_back(openmptSmall.firstSoundMs);
    }
    std::printf("start, exec to the first period on the device (100 KB module, median of %d):\n"
                "  vorn %6.1f ms   openmpt123 %6.1f ms   ratio %.2f\n",
                rounds, median(vornStart), median(openmptStart),
                median(vornStart) / median(openmptStart));
    const DecoderLoad load = decoderLoad(testing_support::fileBytes(small), rounds);
    std::printf("  the module loaded in one process: %.1f ms the first time, %.1f ms after that\n"
                "  (the decoder's own set-up, which every start pays: %.1f ms)\n",
                load.firstMs, load.laterMs, load.firstMs - load.laterMs);

    // The file device takes the song as fast as it is rendered: processor time for the whole
    // song, per minute of it.
    const double smallMinutes = static_cast<double>(fs::file_size(pcm)) / (48000.0 * 8) / 60;
    std::printf("processor time per minute of music, rendering to the device:\n"
                "  vorn %6.3f s   openmpt123 %6.3f s   ratio %.2f\n",
                vornSmall.cpuSeconds / smallMinutes, openmptSmall.cpuSeconds / smallMinutes,
                vornSmall.cpuSeconds / openmptSmall.cpuSeconds);

    const ScreenRun narrowScreen = screenRun(small, silentHome, 4);
    const ScreenRun wideScreen = screenRun(wide, silentHome, 4);
    std::printf("playing at the clock's pace with the screen on (no device), 4 s each:\n"
                "  4 channels:  %7.0f bytes/s to the terminal, %.3f s processor per minute "
                "(%.2f%% of a core)\n"
                "  32 channels: %7.0f bytes/s to the terminal, %.3f s processor per minute "
                "(%.2f%% of a core)\n",
                narrowScreen.bytesPerSecond, narrowScreen.cpuPerMinute,
                narrowScreen.cpuPerMinute / 60 * 100, wideScreen.bytesPerSecond,
                wideScreen.cpuPerMinute, wideScreen.cpuPerMinute / 60 * 100);

    const Run vornLarge = runDetached({VORN_PATH, large.string()}, fileHome, pcm);
    const Run openmptLarge = runDetached(with(openmpt, large), fileHome, pcm);
    std::printf("peak memory playing the 1 MB module:\n"
                "  vorn %ld KB   openmpt123 %ld KB   ratio %.2f\n",
                vornLarge.peakKilobytes, openmptLarge.peakKilobytes,
                static_cast<double>(vornLarge.peakKilobytes) /
                    static_cast<double>(openmptLarge.peakKilobytes));
    fs::remove_all(folder);
    return 0;
}
