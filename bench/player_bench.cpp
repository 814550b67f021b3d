// vorn's figures beside openmpt123's, on the same ALSA "default" device (the "file" plugin
// over "null", through a HOME of the benchmark's own): the time from the exec to the first
// period on the device, without a terminal and in one (and how much of it the decoder needs
// to set itself up), the processor time per minute of music, the peak memory; and, on a
// device that takes the samples at a card's pace, the processor time and the bytes sent to
// the terminal per second with the screen on (4 channels, and 32 that all play), and the
// wake-ups and processor time while paused.

#include "bench/median.h"
#include "bench/player_runs.h"
#include "player/engine/play_list.h"
#include "player/engine/song.h"
#include "tests/support/alsa_home.h"
#include "tests/support/demo_tunes.h"
#include "tests/support/pty_session.h"
#include "tools/module_writer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <fcntl.h>
#include <malloc.h>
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

using bench::longModule;
using bench::median;
using bench::PacedDevice;
using bench::Peer;
using bench::ScreenRun;
using bench::screenRun;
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
// pcm for the first bytes the device writes; stopped by SIGTERM then when asked to.
Run runDetached(const std::vector<std::string>& argv, const fs::path& home, const fs::path& pcm,
                bool stopAtFirstSound = false) {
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
        if (run.firstSoundMs < 0 && ::stat(pcm.c_str(), &info) == 0 && info.st_size > 0) {
            run.firstSoundMs = millisecondsSince(start);
            if (stopAtFirstSound) ::kill(child, SIGTERM);
        }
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

// The exec to the first bytes on the device, with vorn's controlling terminal a
// pseudo-terminal whose emulator answers the queries vorn sends.
double startInTerminal(const std::string& vornPath, const fs::path& module, const fs::path& home,
                       const fs::path& pcm) {
    fs::remove(pcm);
    testing_support::PtyProgram program{vornPath, {module.string()}, {}, {}, 25, 80};
    program.environment = {"HOME=" + home.string(), "VORN_PLAYER"};
    // From the fork's return, when the child goes on to its exec: the fork of this process
    // itself is not vorn's time.
    testing_support::PtySession session(program);
    const auto start = Clock::now();
    double firstSoundMs = -1;
    for (const auto limit = start + 5s; firstSoundMs < 0 && Clock::now() < limit;) {
        testing_support::pumpFor(session, std::chrono::milliseconds(0));
        struct stat info {};
        if (::stat(pcm.c_str(), &info) == 0 && info.st_size > 0)
            firstSoundMs = millisecondsSince(start);
    }
    testing_support::sendBytes(session, "\x1b");
    testing_support::waitForExit(session);
    return firstSoundMs;
}

// vorn on a tree of 10,000 module files (100 folders of 100) against vorn on one of them:
// the exec to the first period; the heap a play list entry takes, walked in this process;
// and a module played from a zip against the same module as a file: start and processor time.
void collectionFigures(const fs::path& folder, const fs::path& small, const fs::path& home,
                       const fs::path& pcm, int rounds) {
    const fs::path tree = folder / "tree";
    for (int branch = 0; branch < 100; ++branch) {
        const fs::path path = tree / ("f" + std::to_string(1000 + branch));
        fs::create_directories(path);
        for (int file = 0; file < 100; ++file)
            fs::create_hard_link(small, path / ("s" + std::to_string(1000 + file) + ".mod"));
    }
    const fs::path zip = folder / "small.zip";
    const std::string pack = "cd '" + folder.string() + "' && bsdtar --format zip -cf '" +
                             zip.string() + "' small.mod";
    if (std::system(pack.c_str()) != 0) {
        std::printf("bsdtar could not make the zip\n");
        return;
    }
    std::vector<double> oneStart, treeStart, ratio, fileStart, zipStart, fileCpu, zipCpu;
    for (int round = 0; round < rounds; ++round) {
        oneStart.push_back(runDetached({VORN_PATH, small.string()}, home, pcm, true).firstSoundMs);
        treeStart.push_back(runDetached({VORN_PATH, tree.string()}, home, pcm, true).firstSoundMs);
        ratio.push_back(treeStart.back() / oneStart.back());
        const Run file = runDetached({VORN_PATH, small.string()}, home, pcm);
        const Run packed = runDetached({VORN_PATH, zip.string()}, home, pcm);
        fileStart.push_back(file.firstSoundMs);
        zipStart.push_back(packed.firstSoundMs);
        fileCpu.push_back(file.cpuSeconds);
        zipCpu.push_back(packed.cpuSeconds);
    }
    std::printf("vorn DIR, exec to the first period (median of %d):\n"
                "  a tree of 10,000 files %6.1f ms   one file %6.1f ms   ratio %.2f"
                " (median of the rounds' ratios %.2f)\n",
                rounds, median(treeStart), median(oneStart), median(treeStart) / median(oneStart),
                median(ratio));
    const std::size_t heapBefore = mallinfo2().uordblks + mallinfo2().hblkhd;
    std::size_t entries = 0;
    {
        player::PlayList list = player::collectionPlayList({tree.string()});
        while (player::listGrowing(list)) {
            player::waitForWalk(list, 100ms);
            player::takeWalked(list);
        }
        entries = list.entries.size();
        const std::size_t heapAfter = mallinfo2().uordblks + mallinfo2().hblkhd;
        std::printf("  memory per list entry: %.0f bytes of heap (%zu entries, paths of %zu bytes)\n",
                    static_cast<double>(heapAfter - heapBefore) / static_cast<double>(entries),
                    entries, list.entries.front().hostPath.size());
    }
    std::printf("a module from a zip against the same module as a file (median of %d):\n"
                "  start: zip %6.1f ms   file %6.1f ms   ratio %.2f\n"
                "  processor time for the whole song: zip %.3f s   file %.3f s   ratio %.2f\n",
                rounds, median(zipStart), median(fileStart), median(zipStart) / median(fileStart),
                median(zipCpu), median(fileCpu), median(zipCpu) / median(fileCpu));
}

} // namespace

// With the argument "screen", only the real-time figures with the screen on and paused; with
// "views", only the pattern view against the names; with "start", only the start. A second
// argument names another build of vorn (an earlier commit's, say) whose start and real-time
// figures are measured beside this one's, in the same run. With "collection", only vorn on a
// large tree and on a zip.
int main(int argc, char** argv) {
    const std::string_view part = argc > 1 ? argv[1] : "";
    const std::string earlier = argc > 2 ? argv[2] : "";
    const bool viewsOnly = part == "views";
    const bool screenOnly = viewsOnly || part == "screen";
    const bool startOnly = part == "start";
    const bool collectionOnly = part == "collection";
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
    testing_support::writeBytes(wide, testing_support::widenedModule(longModule(8), 8));
    testing_support::writeBytes(large, testing_support::widenedModule(longModule(127), 8));
    std::printf("modules: %ju, %ju and %ju bytes\n", static_cast<std::uintmax_t>(fs::file_size(small)),
                static_cast<std::uintmax_t>(fs::file_size(wide)),
                static_cast<std::uintmax_t>(fs::file_size(large)));

    const std::vector<std::string> openmpt{"openmpt123", "--batch", "--quiet", "--no-progress",
                                           "--driver", "portaudio"};
    auto with = [](std::vector<std::string> command, const fs::path& module) {
        command.push_back(module.string());
        return command;
    };

    constexpr int rounds = 15;
    if (collectionOnly) {
        collectionFigures(folder, small, fileHome, pcm, rounds);
        fs::remove_all(folder);
        return 0;
    }
    if (!screenOnly) {
    std::vector<double> vornStart;
    std::vector<double> openmptStart;
    Run vornSmall;
    Run openmptSmall;
    std::vector<double> vornStartInTerminal;
    std::vector<double> terminalExtra; // in a terminal less without one, in the same round
    std::vector<double> earlierStart;
    std::vector<double> earlierStartInTerminal;
    for (int round = 0; round < rounds; ++round) {
        if (!earlier.empty()) {
            earlierStart.push_back(runDetached({earlier, small.string()}, fileHome, pcm).firstSoundMs);
            earlierStartInTerminal.push_back(startInTerminal(earlier, small, fileHome, pcm));
        }
        vornSmall = runDetached({VORN_PATH, small.string()}, fileHome, pcm);
        openmptSmall = runDetached(with(openmpt, small), fileHome, pcm);
        vornStart.push_back(vornSmall.firstSoundMs);
        openmptStart.push_back(openmptSmall.firstSoundMs);
        vornStartInTerminal.push_back(startInTerminal(VORN_PATH, small, fileHome, pcm));
        terminalExtra.push_back(vornStartInTerminal.back() - vornStart.back());
    }
    std::printf("start, exec to the first period on the device (100 KB module, median of %d):\n"
                "  vorn %6.1f ms   openmpt123 %6.1f ms   ratio %.2f   (no terminal)\n"
                "  vorn %6.1f ms in a pseudo-terminal that answers its queries"
                " (%+.1f ms against no terminal in the same round)\n",
                rounds, median(vornStart), median(openmptStart),
                median(vornStart) / median(openmptStart), median(vornStartInTerminal),
                median(terminalExtra));
    if (!earlier.empty())
        std::printf("  the other vorn %6.1f ms without a terminal, %6.1f ms in one\n",
                    median(earlierStart), median(earlierStartInTerminal));
    if (startOnly) {
        fs::remove_all(folder);
        return 0;
    }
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

    }

    // In real time on a device that takes the samples at a card's pace, screens on.
    const fs::path pacedHome = folder / "paced";
    fs::create_directories(pacedHome);
    const fs::path fifo = folder / "paced.fifo";
    testing_support::routeSoundToFile(pacedHome, fifo);
    const Peer vorn{VORN_PATH, {}, "Playing", " ", "\x1b", ""};
    const Peer vornPattern{VORN_PATH, {}, "Playing", " ", "\x1b", "v"};
    const Peer other{earlier, {}, "Playing", " ", "\x1b", ""};
    const Peer openmpt123{"/usr/bin/openmpt123", {"--driver", "portaudio"}, "Position", " ", "q", ""};
    constexpr int screenRounds = 3;
    constexpr double screenSeconds = 4;
    auto measure = [&](const Peer& peer, const fs::path& module, bool paused) {
        std::vector<double> bytes, cpu, wakes;
        for (int round = 0; round < screenRounds; ++round) {
            PacedDevice device(fifo);
            const ScreenRun run = screenRun(peer, module, pacedHome, screenSeconds, paused);
            bytes.push_back(run.bytesPerSecond);
            cpu.push_back(run.cpuPerMinute);
            wakes.push_back(run.wakeUpsPerSecond);
        }
        return ScreenRun{median(bytes), median(cpu), median(wakes)};
    };
    // The pattern view's rows change with every row of the song; the names stay.
    std::printf("the pattern view against the names, playing in real time (%.0f s, median of %d):\n",
                screenSeconds, screenRounds);
    for (const auto& [name, module] : {std::pair{"4 channels: ", small}, std::pair{"32 channels:", wide}}) {
        const ScreenRun names = measure(vorn, module, false);
        const ScreenRun pattern = measure(vornPattern, module, false);
        std::printf("  %s names %.3f s processor per minute, %5.1f wake-ups/s, %6.0f bytes/s;"
                    " pattern %.3f s, %5.1f wake-ups/s, %6.0f bytes/s; processor ratio %.2f\n",
                    name, names.cpuPerMinute, names.wakeUpsPerSecond, names.bytesPerSecond,
                    pattern.cpuPerMinute, pattern.wakeUpsPerSecond, pattern.bytesPerSecond,
                    pattern.cpuPerMinute / names.cpuPerMinute);
    }
    if (viewsOnly) {
        fs::remove_all(folder);
        return 0;
    }
    std::printf("playing in real time with the screen on (%.0f s, median of %d):\n", screenSeconds,
                screenRounds);
    for (const auto& [name, module] : {std::pair{"4 channels: ", small}, std::pair{"32 channels:", wide}}) {
        const ScreenRun ours = measure(vorn, module, false);
        const ScreenRun theirs = measure(openmpt123, module, false);
        std::printf("  %s vorn %.3f s processor per minute, %5.1f wake-ups/s, %6.0f bytes/s to"
                    " the terminal; openmpt123 %.3f s, %5.1f wake-ups/s, %6.0f bytes/s;"
                    " processor ratio %.2f\n",
                    name, ours.cpuPerMinute, ours.wakeUpsPerSecond, ours.bytesPerSecond,
                    theirs.cpuPerMinute, theirs.wakeUpsPerSecond, theirs.bytesPerSecond,
                    ours.cpuPerMinute / theirs.cpuPerMinute);
        if (earlier.empty()) continue;
        const ScreenRun before = measure(other, module, false);
        std::printf("               the other vorn %.3f s, %5.1f wake-ups/s, %6.0f bytes/s;"
                    " processor ratio %.2f\n",
                    before.cpuPerMinute, before.wakeUpsPerSecond, before.bytesPerSecond,
                    before.cpuPerMinute / theirs.cpuPerMinute);
    }
    const ScreenRun vornPaused = measure(vorn, small, true);
    const ScreenRun openmptPaused = measure(openmpt123, small, true);
    std::printf("paused (%.0f s, median of %d):\n"
                "  vorn %5.1f wake-ups/s, %.3f%% of a core   openmpt123 %5.1f wake-ups/s, %.3f%% of "
                "a core\n",
                screenSeconds, screenRounds, vornPaused.wakeUpsPerSecond,
                vornPaused.cpuPerMinute / 60 * 100, openmptPaused.wakeUpsPerSecond,
                openmptPaused.cpuPerMinute / 60 * 100);

    if (screenOnly) {
        fs::remove_all(folder);
        return 0;
    }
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
