// What the play controls and the session bus cost: the decoder's processor time per minute of
// sound at tempo 1.5 and with filter 1 against the defaults; on a private session bus, the time
// from an MPRIS call to its command in the player's queue, and how often the bus's thread
// wakes while a player publishes its position as it plays; and vorn itself on that bus, the
// time from an MPRIS PlayPause's return to the last sound at its device (a FIFO taken at a
// card's pace, whose pipe holds a page), median and worst, beside the vorn of another build
// when the first argument names one.

#include "bench/median.h"
#include "player/bus/mpris_service.h"
#include "player/engine/song.h"
#include "tests/support/alsa_home.h"
#include "tests/support/demo_tunes.h"
#include "tests/support/device_fifo.h"
#include "tests/support/private_bus.h"
#include "tests/support/scratch_directory.h"
#include "tools/module_writer.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The pipe of the device's FIFO: a page, so that what the device takes shows when vorn stopped
// sending.
constexpr int pipeBytes = 4096;

double processorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Processor seconds to render a minute of the song's sound with these controls: the median of
// five renders of the whole song.
double secondsPerMinute(const std::string& module, const player::PlayControls& controls) {
    std::vector<double> runs;
    std::vector<float> samples(player::renderBlockFrames * player::outputChannels);
    for (int run = 0; run < 5; ++run) {
        player::SongLoad load = player::loadSong(module);
        if (!load.song.module) return 0;
        player::setPlayControls(load.song, controls);
        std::size_t frames = 0;
        const double start = processorSeconds();
        while (const std::size_t got =
                   player::renderFrames(load.song, samples.data(), player::renderBlockFrames))
            frames += got;
        const double minutes = static_cast<double>(frames) / player::sampleRate / 60;
        runs.push_back((processorSeconds() - start) / minutes);
    }
    return bench::median(runs);
}

void renderFigures() {
    // Eight channels at once, the demo tune's four twice, for about 23 s.
    const std::string module = testing_support::widenedModule(
        tools::moduleBytes(testing_support::longTune(testing_support::tuneNamed("DRIFT.MOD"))), 2);
    const player::PlayControls defaults;
    player::PlayControls fast;
    fast.tempoSteps = player::factorSteps(1.5);
    player::PlayControls unfiltered;
    unfiltered.interpolationTaps = 1;
    const double base = secondsPerMinute(module, defaults);
    const double atTempo = secondsPerMinute(module, fast);
    const double atFilter = secondsPerMinute(module, unfiltered);
    std::printf("decoder, processor time per minute of sound (8 channels, median of 5): defaults "
                "%.1f ms, tempo 1.5 %.1f ms (%.2fx), filter 1 %.1f ms (%.2fx)\n",
                base * 1e3, atTempo * 1e3, atTempo / base, atFilter * 1e3, atFilter / base);
}

// The voluntary and other switches of the bus's thread so far: each is a wake-up.
long busThreadSwitches() {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != player::busThreadName) continue;
        std::ifstream status(task.path() / "status");
        long switches = 0;
        for (std::string line; std::getline(status, line);)
            if (line.find("ctxt_switches:") != std::string::npos)
                switches += std::atol(line.substr(line.find(':') + 1).c_str());
        return switches;
    }
    return -1;
}

bool waitConnected(const player::MprisService& service) {
    const auto deadline = Clock::now() + 5s;
    while (player::busState(service) == player::BusState::connecting && Clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    return player::busState(service) == player::BusState::connected;
}

// Wake-ups per second of the bus's thread over two seconds, while the player publishes every
// 1024 frames (as its blocks are rendered), the position alone changing, or not at all.
double wakeUpsPerSecond(player::MprisService& service, player::PlayerSnapshot snapshot,
                        bool publishing) {
    const long before = busThreadSwitches();
    const auto start = Clock::now();
    const auto block = std::chrono::microseconds(1'000'000 * player::renderBlockFrames /
                                                 player::sampleRate);
    for (auto next = start; Clock::now() - start < 2s; next += block) {
        if (publishing) {
            snapshot.positionSeconds += 1024.0 / player::sampleRate;
            snapshot.takenAt = Clock::now();
            player::publishSnapshot(service, snapshot);
        }
        std::this_thread::sleep_until(next + block);
    }
    return static_cast<double>(busThreadSwitches() - before) /
           std::chrono::duration<double>(Clock::now() - start).count();
}

// From a PlayPause sent on another connection to the command's wake-up of the queue.
std::vector<double> callToQueueMs(const std::string& address, player::BusCommandQueue& queue) {
    std::vector<double> times;
    sd_bus* client = nullptr;
    if (sd_bus_new(&client) < 0) return times;
    sd_bus_set_address(client, address.c_str());
    sd_bus_set_bus_client(client, 1);
    if (sd_bus_start(client) < 0) {
        sd_bus_unref(client);
        return times;
    }
    for (int i = 0; i < 200; ++i) {
        const auto sent = Clock::now();
        sd_bus_call_method_async(client, nullptr, "org.mpris.MediaPlayer2.vorn",
                                 "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player",
                                 "PlayPause", nullptr, nullptr, "");
        sd_bus_flush(client);
        pollfd wait{queue.wakeFd, POLLIN, 0};
        if (::poll(&wait, 1, 1000) != 1) break;
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        player::takeBusCommands(queue);
        while (sd_bus_process(client, nullptr) > 0) {
        }
    }
    sd_bus_flush_close_unref(client);
    return times;
}

// Milliseconds from each PlayPause that pauses the vorn at vornPath (a call that has returned)
// to the last sound its device took, over 20 pauses, each followed by a PlayPause that plays on.
std::vector<double> pauseToSilenceMs(const std::string& address, sd_bus* client,
                                     const std::string& vornPath) {
    std::vector<double> times;
    const testing_support::ScratchDirectory scratch;
    const std::filesystem::path module = scratch.path / "DRIFT.MOD";
    testing_support::writeBytes(module, tools::moduleBytes(testing_support::longTune(
                                            testing_support::tuneNamed("DRIFT.MOD"))));
    testing_support::routeSoundToFile(scratch.path, scratch.path / "device.fifo");
    testing_support::DeviceFifo device(scratch.path / "device.fifo", testing_support::cardRate,
                                       pipeBytes);
    testing_support::PtyProgram program{vornPath, {module.string()}, {}, {}, 25, 80};
    program.environment = {"DBUS_SESSION_BUS_ADDRESS=" + address, "XDG_RUNTIME_DIR",
                           "HOME=" + scratch.path.string(), "VORN_PLAYER"};
    testing_support::PtySession vorn(program);
    const auto playPause = [&] {
        return sd_bus_call_method(client, "org.mpris.MediaPlayer2.vorn", "/org/mpris/MediaPlayer2",
                                  "org.mpris.MediaPlayer2.Player", "PlayPause", nullptr, nullptr,
                                  "") >= 0;
    };
    testing_support::pumpUntil(vorn, [&](const auto&) {
        return device.bytesRead > testing_support::cardRate;
    });
    for (int round = 0; round < 20 && device.bytesRead > testing_support::cardRate; ++round) {
        if (!playPause()) break;
        const auto paused = Clock::now();
        testing_support::pumpFor(vorn, 300ms);
        times.push_back(
            std::chrono::duration<double, std::milli>(device.lastSoundRead() - paused).count());
        if (!playPause()) break;
        testing_support::pumpFor(vorn, 300ms);
    }
    testing_support::sendBytes(vorn, "q");
    testing_support::waitForExit(vorn);
    return times;
}

// On a bus of its own: a player on the bus before it would own vorn's name.
void pauseFigures(const std::string& vornPath, const char* name) {
    const testing_support::PrivateBus bus;
    if (bus.address.empty()) return;
    const std::string& address = bus.address;
    sd_bus* client = nullptr;
    if (sd_bus_new(&client) < 0) return;
    sd_bus_set_address(client, address.c_str());
    sd_bus_set_bus_client(client, 1);
    if (sd_bus_start(client) < 0) {
        sd_bus_unref(client);
        return;
    }
    std::vector<double> times = pauseToSilenceMs(address, client, vornPath);
    sd_bus_flush_close_unref(client);
    if (times.empty()) {
        std::printf("  %-12s no sound at the device, no figures\n", name);
        return;
    }
    std::printf("  %-12s median %.1f ms, worst %.1f ms (%zu pauses)\n", name, bench::median(times),
                *std::max_element(times.begin(), times.end()), times.size());
}

void busFigures() {
    const testing_support::PrivateBus bus;
    if (bus.address.empty()) {
        std::printf("session bus: no dbus-daemon, no figures\n");
        return;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address.c_str(), 1);
    player::BusCommandQueue queue;
    player::PlayerSnapshot snapshot;
    snapshot.status = player::PlaybackStatus::playing;
    snapshot.title = "bench";
    snapshot.lengthSeconds = 600;
    player::MprisService service;
    player::startMpris(service, queue, snapshot);
    if (!waitConnected(service)) {
        std::printf("session bus: the service did not connect, no figures\n");
        return;
    }
    std::vector<double> times = callToQueueMs(bus.address, queue);
    if (!times.empty()) {
        const double worst = *std::max_element(times.begin(), times.end());
        std::printf("MPRIS PlayPause to the command in the queue (%zu calls): median %.3f ms, "
                    "worst %.3f ms\n",
                    times.size(), bench::median(times), worst);
    }
    const double idle = wakeUpsPerSecond(service, snapshot, false);
    const double playing = wakeUpsPerSecond(service, snapshot, true);
    std::printf("bus thread wake-ups per second: idle %.1f, while the position is published "
                "every 1024 frames %.1f\n",
                idle, playing);
}

} // namespace

// The first argument, when there is one, names the vorn of another build (an earlier
// commit's), measured in the same run.
int main(int argc, char** argv) {
    renderFigures();
    busFigures();
    std::printf("MPRIS PlayPause's return to silence at vorn's device; of it, the device's pipe "
                "alone holds %.1f ms at the card's pace:\n",
                1e3 * pipeBytes / static_cast<double>(testing_support::cardRate));
    pauseFigures(VORN_PATH, "vorn");
    if (argc > 1) pauseFigures(argv[1], "vorn before");
    return 0;
}
