#pragma once
// What the player benchmarks share: modules to play, a sound device paced like a card, and
// a player run in a pseudo-terminal with its processor time, wake-ups and terminal bytes.

#include "tests/support/demo_tunes.h"
#include "tests/support/pty_session.h"
#include "tools/module_writer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace bench {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A tune of about the given number of 64-row patterns.
inline std::string longModule(int patterns) {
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

// Processor time of every thread of the process so far, to the nanosecond (the clock
// ticks of /proc/PID/stat are too coarse for a few seconds of a player that rests).
inline double processSeconds(pid_t pid) {
    double nanoseconds = 0;
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : fs::directory_iterator(tasks, error)) {
        std::ifstream in(task.path() / "schedstat");
        double onCpu = 0;
        if (in >> onCpu) nanoseconds += onCpu;
    }
    return nanoseconds / 1e9;
}

// Context switches of every thread of the process so far: each is a wake-up.
inline long wakeUps(pid_t pid) {
    long total = 0;
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : fs::directory_iterator(tasks, error)) {
        std::ifstream in(task.path() / "status");
        for (std::string line; std::getline(in, line);)
            if (line.find("ctxt_switches:") != std::string::npos)
                total += std::stol(line.substr(line.find(':') + 1));
    }
    return total;
}

// A sound device that takes the samples at the pace of a real one: the ALSA file plugin
// writes into a FIFO that a thread here reads at 48 kHz stereo floats, so that players pace
// themselves against it as against a card.
struct PacedDevice {
    int fd = -1;
    std::jthread reader;

    std::mutex lock;
    std::vector<double> perSecond; // bytes read in each second since the start, under lock

    // Every 5 ms what is due (a FIFO read 2 KB at a time), or with portion every portion of a
    // second that much at once, as a sound server that takes the sound in periods does.
    explicit PacedDevice(const fs::path& fifo, double portion = 0) {
        fs::remove(fifo);
        ::mkfifo(fifo.c_str(), 0600);
        fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        reader = std::jthread([this, portion](std::stop_token stop) {
            constexpr double bytesPerSecond = 48000.0 * 8;
            const auto start = std::chrono::steady_clock::now();
            double taken = 0;
            std::vector<char> buffer(1 << 17);
            while (!stop.stop_requested()) {
                const double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                const double due =
                    (portion > 0 ? std::floor(seconds / portion) * portion : seconds) *
                    bytesPerSecond;
                // A player that starts late is not owed the time before it came.
                if (taken < due - bytesPerSecond / 5) taken = due - bytesPerSecond / 5;
                const auto want = static_cast<std::size_t>(
                    std::min<double>(due - taken, static_cast<double>(buffer.size())));
                if (want > 0) {
                    const ssize_t count = ::read(fd, buffer.data(), want);
                    if (count > 0) {
                        taken += static_cast<double>(count);
                        std::lock_guard held(lock);
                        const auto second = static_cast<std::size_t>(seconds);
                        perSecond.resize(std::max(perSecond.size(), second + 1));
                        perSecond[second] += static_cast<double>(count);
                    }
                }
                std::this_thread::sleep_for(5ms);
            }
        });
    }

    std::vector<double> secondsSoFar() {
        std::lock_guard held(lock);
        return perSecond;
    }
    ~PacedDevice() {
        reader = {};
        ::close(fd);
    }
    PacedDevice(const PacedDevice&) = delete;
    PacedDevice& operator=(const PacedDevice&) = delete;
};

struct ScreenRun {
    double bytesPerSecond = 0;
    double cpuPerMinute = 0; // processor seconds per minute of music
    double wakeUpsPerSecond = 0;
};

struct Peer {
    std::string path;
    std::vector<std::string> arguments; // before the module
    std::string startedText;            // on its screen once it plays
    std::string pause;                  // its pause key
    std::string quit;
    std::string view; // keys that choose what the screen shows, typed once it plays
};

// The player on the module in a pseudo-terminal, sound on the device that home's .asoundrc
// names; measured for seconds from 1 s after its screen shows, playing or (paused) after
// its pause key.
inline ScreenRun screenRun(const Peer& peer, const fs::path& module, const fs::path& home,
                           double seconds, bool paused) {
    std::vector<std::string> arguments = peer.arguments;
    arguments.push_back(module.string());
    testing_support::PtyProgram program{peer.path, arguments, {}, {}, 25, 80};
    program.environment = {"HOME=" + home.string(), "VORN_PLAYER"};
    testing_support::PtySession session(program);
    testing_support::pumpUntil(session, [&](const auto& screen) {
        return testing_support::screenContains(screen, peer.startedText);
    });
    testing_support::sendBytes(session, peer.view);
    if (paused) testing_support::sendBytes(session, peer.pause);
    testing_support::pumpFor(session, 1s);
    const std::size_t before = session.output.size();
    const double cpuBefore = processSeconds(session.child);
    const long wakeUpsBefore = wakeUps(session.child);
    testing_support::pumpFor(session, std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
    ScreenRun run;
    run.bytesPerSecond = static_cast<double>(session.output.size() - before) / seconds;
    run.cpuPerMinute = (processSeconds(session.child) - cpuBefore) / seconds * 60;
    run.wakeUpsPerSecond = static_cast<double>(wakeUps(session.child) - wakeUpsBefore) / seconds;
    testing_support::sendBytes(session, peer.quit);
    testing_support::waitForExit(session);
    return run;
}

// Milliseconds from a key to the screen showing what it does (3 s at most).
inline double msUntil(testing_support::PtySession& session, const std::string& key,
                      const std::function<bool(const testing_support::VtermScreen&)>& shown) {
    const auto start = std::chrono::steady_clock::now();
    testing_support::sendBytes(session, key);
    if (!testing_support::pumpUntil(session, shown, std::chrono::seconds(3))) return 3000;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace bench
