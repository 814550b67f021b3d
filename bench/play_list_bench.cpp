// vorn going from one song of the list to the next, on ALSA's "default" device routed to the
// "file" plugin over "null" (a HOME of the benchmark's own): the time from N to the next
// song's first block taken by the sound thread for the device, with the next song loaded ahead (as N finds it)
// and loaded on the key (as P does); and, with vorn playing on through three songs, the
// frames of silence added between them against their own renders laid end to end.

#include "bench/median.h"
#include "player/engine/module_file.h"
#include "player/engine/song.h"
#include "player/engine/device/sound_thread.h"
#include "tests/support/alsa_home.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/song_pcm.h"
#include "tools/module_writer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::uintmax_t sizeOf(const fs::path& file) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    return error ? 0 : size;
}

// Waits until the sound thread has written everything it was given.
void settle(const fs::path& pcm) {
    for (std::uintmax_t last = ~std::uintmax_t{0}; sizeOf(pcm) != last;) {
        last = sizeOf(pcm);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
}

// From the key to the next song's first block taken by the sound thread for the device: what
// vorn does on N (the song swapped in, its first block rendered and handed over), loaded
// ahead or not.
double keyToFirstPeriodMs(player::SoundThread& sound, const fs::path& pcm,
                          const fs::path& module, bool loadedAhead) {
    player::Song upcoming;
    if (loadedAhead) upcoming = std::move(player::loadSong(player::readModuleFile(module).bytes).song);
    settle(pcm);
    const Clock::time_point key = Clock::now();
    player::silenceSound(sound);
    player::Song song = loadedAhead ? std::move(upcoming)
                                    : std::move(player::loadSong(player::readModuleFile(module).bytes).song);
    std::vector<float> samples(player::renderBlockFrames * player::outputChannels);
    const std::size_t frames = player::renderFrames(song, samples.data(), player::renderBlockFrames);
    player::queueSound(sound, samples.data(), frames);
    // The sound thread takes the block and writes it: the file plugin only shows it in the
    // file in chunks of its own, so the moment the thread takes it is what is timed.
    while (!player::soundHasRoom(sound)) {
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - key).count();
}

std::string withoutTrailingSilence(std::string pcm) {
    const std::size_t last = pcm.find_last_not_of('\0');
    pcm.resize(last == std::string::npos ? 0 : last + 1);
    return pcm;
}

} // namespace

int main() {
    testing_support::ScratchDirectory scratch;
    const fs::path pcm = scratch.path / "played.raw";
    testing_support::routeSoundToFile(scratch.path, pcm);
    ::setenv("HOME", scratch.path.c_str(), 1);
    ::unsetenv("XDG_STATE_HOME");
    fs::create_directories(scratch.path / "mods");
    std::vector<fs::path> modules;
    std::string together;
    for (std::size_t i = 0; i < 3; ++i) {
        const tools::DemoTune& tune = tools::demoTunes()[i];
        const std::string bytes = tools::moduleBytes(tune);
        modules.push_back(scratch.path / "mods" / ("SONG" + std::to_string(i) + ".MOD"));
        testing_support::writeBytes(modules.back(), bytes);
        player::SongLoad load = player::loadSong(bytes);
        together += testing_support::pcmToTheEnd(load.song);
    }

    constexpr int runs = 21;
    {
        player::SoundThread sound;
        player::startSound(sound, "default");
        while (player::soundState(sound) == player::SoundState::opening)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        keyToFirstPeriodMs(sound, pcm, modules[0], true); // a warm library
        std::vector<double> ahead;
        std::vector<double> onTheKey;
        for (std::size_t run = 0; run < std::size_t{runs}; ++run) {
            ahead.push_back(keyToFirstPeriodMs(sound, pcm, modules[1 + run % 2], true));
            onTheKey.push_back(keyToFirstPeriodMs(sound, pcm, modules[1 + run % 2], false));
        }
        std::printf("N to the next song's first block on the device, loaded ahead:%8.3f ms (median of %d)\n",
                    bench::median(ahead), runs);
        std::printf("the same with the song loaded on the key (P):               %8.3f ms\n",
                    bench::median(onTheKey));
    }

    fs::create_directories(scratch.path / ".local" / "state" / "vorn");
    testing_support::writeBytes(scratch.path / ".local" / "state" / "vorn" / "state",
                                "song_end=play_on\n");
    std::vector<double> added;
    bool equal = true;
    for (int run = 0; run < 5; ++run) {
        fs::remove(pcm);
        if (testing_support::runVornIn(scratch.path, "--all mods/SONG0.MOD") != 0) {
            std::printf("vorn failed\n");
            return 1;
        }
        const std::string played = withoutTrailingSilence(testing_support::fileBytes(pcm));
        const std::string expected = withoutTrailingSilence(together);
        equal = equal && played == expected;
        added.push_back((static_cast<double>(played.size()) - static_cast<double>(expected.size())) /
                        (player::outputChannels * sizeof(float)));
    }
    std::printf("play on through 3 songs, frames of silence added:  %8.0f (median of 5; %s)\n",
                bench::median(added),
                equal ? "the samples equal the three renders end to end" : "samples DIFFER");
    std::printf("openmpt123 has no figure here: its batch mode does not play through ALSA's\n"
                "\"default\" device of this HOME on this machine.\n");
    return 0;
}
