#pragma once
// A sound device that takes samples at about a device's pace: the tests' ALSA configuration
// sends "default" into a FIFO (the "file" plugin over "null"), and the test reads it on a
// thread of its own, keeping what it read, until it closes its end.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testing_support {

// The reading end, opened before vorn opens the device (the plugin's open would wait for a
// reader otherwise). Without a rate it reads 8 KB every 20 ms, a little faster than 48 kHz
// stereo floats, as a device takes them; with one (cardRate for 48 kHz stereo floats) it
// takes no more than that rate allows since its first byte, as a sound card does, and counts
// what each second since then brought. A pipe size (a page, say) in place of the 64 KB a
// pipe holds by default (about 170 ms at cardRate) leaves the writer little room ahead of the
// reader, so that what arrives shows when the writer stopped sending.
inline constexpr std::size_t cardRate = 384000;

struct DeviceFifo {
    int fd = -1;
    std::atomic<std::size_t> bytesRead{0};
    std::atomic<bool> writerGone{false}; // the writer had the FIFO open and closed it
    std::mutex lock;
    std::string bytes; // what was read, under lock
    std::vector<std::size_t> perSecond; // bytes read in each second since the first, under lock
    std::chrono::steady_clock::time_point lastSound{}; // when a byte not zero came, under lock
    std::jthread reader;

    explicit DeviceFifo(const std::filesystem::path& path, std::size_t bytesPerSecond = 0,
                        int pipeBytes = 0) {
        using namespace std::chrono_literals;
        if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) throw std::runtime_error("cannot open the FIFO");
        if (pipeBytes != 0 && ::fcntl(fd, F_SETPIPE_SZ, pipeBytes) < 0)
            throw std::runtime_error("cannot size the FIFO's pipe");
        reader = std::jthread([this, bytesPerSecond](std::stop_token stop) {
            char buffer[8192];
            std::chrono::steady_clock::time_point first{};
            while (!stop.stop_requested()) {
                std::size_t wanted = sizeof buffer;
                if (bytesPerSecond != 0 && bytesRead > 0) {
                    const double seconds =
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - first)
                            .count();
                    const auto due =
                        static_cast<std::size_t>(seconds * static_cast<double>(bytesPerSecond));
                    wanted = std::min(wanted, due > bytesRead ? due - bytesRead : 0);
                }
                pollfd ready{fd, POLLIN, 0};
                if (wanted == 0 || ::poll(&ready, 1, 20) <= 0) {
                    std::this_thread::sleep_for(bytesPerSecond != 0 ? 5ms : 0ms);
                    continue;
                }
                const ssize_t count = ::read(fd, buffer, wanted);
                if (count > 0) {
                    if (bytesRead == 0) first = std::chrono::steady_clock::now();
                    bytesRead += static_cast<std::size_t>(count);
                    std::lock_guard held(lock);
                    bytes.append(buffer, static_cast<std::size_t>(count));
                    if (std::any_of(buffer, buffer + count, [](char c) { return c != 0; }))
                        lastSound = std::chrono::steady_clock::now();
                    const auto second =
                        static_cast<std::size_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                                     std::chrono::steady_clock::now() - first)
                                                     .count());
                    perSecond.resize(std::max(perSecond.size(), second + 1));
                    perSecond[second] += static_cast<std::size_t>(count);
                } else if (count == 0 && bytesRead > 0) {
                    writerGone = true;
                    return;
                }
                if (bytesPerSecond == 0) std::this_thread::sleep_for(20ms);
            }
        });
    }
    ~DeviceFifo() { unplug(); }
    DeviceFifo(const DeviceFifo&) = delete;
    DeviceFifo& operator=(const DeviceFifo&) = delete;

    // The device goes: no reader is left, and the writer's next write fails.
    void unplug() {
        reader = {};
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    // The bytes each second since the first brought, so far.
    std::vector<std::size_t> secondsSoFar() {
        std::lock_guard held(lock);
        return perSecond;
    }

    // When the last sound (a byte not zero) was read, so far.
    std::chrono::steady_clock::time_point lastSoundRead() {
        std::lock_guard held(lock);
        return lastSound;
    }

    // Everything the writer wrote, once it has closed its end (or after the limit).
    std::string allRead(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!writerGone && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::lock_guard held(lock);
        return bytes;
    }
};

} // namespace testing_support
