// vorn --index over a tree of 5,000 generated modules on every core: files per second against
// the limit (the cores divided by the median time to read and decode one of the same files,
// measured here one at a time) and against openmpt123 --info run once per file; then a rerun
// over 10,000 unchanged files, which reads no module.

#include "bench/median.h"
#include "player/engine/list_entry.h"
#include "player/engine/song.h"
#include "tests/support/demo_tunes.h"
#include "tests/support/files.h"
#include "tests/support/scratch_directory.h"
#include "tools/module_writer.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bench::median;
using Clock = std::chrono::steady_clock;

double secondsOf(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// count modules in folders of 500: the demo tunes, each also long and four times as wide,
// so that the loads differ as a collection's do.
std::vector<fs::path> makeTree(const fs::path& root, int count) {
    std::vector<std::string> kinds;
    for (const tools::DemoTune& tune : tools::demoTunes()) {
        kinds.push_back(tools::moduleBytes(tune));
        kinds.push_back(tools::moduleBytes(testing_support::longTune(tune)));
        kinds.push_back(testing_support::widenedModule(tools::moduleBytes(tune), 4));
    }
    std::vector<fs::path> files;
    for (int i = 0; i < count; ++i) {
        const fs::path folder = root / ("folder" + std::to_string(i / 500));
        if (i % 500 == 0) fs::create_directories(folder);
        files.push_back(folder / ("module" + std::to_string(i) + ".mod"));
        testing_support::writeBytes(files.back(), kinds[static_cast<std::size_t>(i) % kinds.size()]);
    }
    return files;
}

// vorn --index with its index in cache: the wall time.
double indexSeconds(const fs::path& root, const fs::path& cache) {
    const std::string command = "XDG_CACHE_HOME='" + cache.string() + "' '" + VORN_PATH +
                                "' --index '" + root.string() + "' </dev/null >/dev/null 2>&1";
    const Clock::time_point start = Clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "vorn --index failed\n");
        std::exit(1);
    }
    return secondsOf(Clock::now() - start);
}

} // namespace

int main() {
    constexpr int files = 5000;
    constexpr int unchangedFiles = 10000;
    constexpr int openmptSample = 200;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    testing_support::ScratchDirectory scratch;
    const std::vector<fs::path> tree = makeTree(scratch.path / "tree", files);

    // One file at a time, as one worker reads it: its bytes, the decoder's load, the facts.
    std::vector<double> loads;
    for (const fs::path& file : tree) {
        const Clock::time_point start = Clock::now();
        const player::EntryBytes bytes = player::loadEntryBytes({"", file.string()});
        const player::SongLoad load = player::loadSong(bytes.bytes);
        const song_index::Facts facts = player::songFacts(load.song.info);
        loads.push_back(secondsOf(Clock::now() - start));
        if (facts.channels == 0) return 1;
    }
    const double limit = cores / median(loads);
    // The same work on every core in this process, without vorn's walk, look-ups and writes:
    // what the machine's cores give together.
    std::atomic<std::size_t> next{0};
    const Clock::time_point together = Clock::now();
    std::vector<std::thread> workers;
    for (unsigned core = 0; core < cores; ++core)
        workers.emplace_back([&] {
            for (std::size_t i = next++; i < tree.size(); i = next++) {
                const player::EntryBytes bytes = player::loadEntryBytes({"", tree[i].string()});
                const player::SongLoad load = player::loadSong(bytes.bytes);
                if (player::songFacts(load.song.info).channels == 0) std::abort();
            }
        });
    for (std::thread& worker : workers)
        worker.join();
    const double parallel = files / secondsOf(Clock::now() - together);

    std::vector<double> runs;
    for (int run = 0; run < 3; ++run)
        runs.push_back(indexSeconds(scratch.path / "tree", scratch.path / ("cache" + std::to_string(run))));
    const double rate = files / median(runs);

    std::vector<double> openmpt;
    for (int i = 0; i < openmptSample; ++i) {
        const std::string command = "openmpt123 --info '" + tree[static_cast<std::size_t>(i)].string() +
                                    "' </dev/null >/dev/null 2>&1";
        const Clock::time_point start = Clock::now();
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "openmpt123 --info failed: scripts/install-deps.sh installs it\n");
            return 1;
        }
        openmpt.push_back(secondsOf(Clock::now() - start));
    }
    const double openmptRate = 1 / median(openmpt);

    const fs::path big = scratch.path / "big";
    makeTree(big, unchangedFiles);
    indexSeconds(big, scratch.path / "big-cache");
    std::vector<double> reruns;
    for (int run = 0; run < 5; ++run)
        reruns.push_back(indexSeconds(big, scratch.path / "big-cache"));

    std::printf("vorn --index (medians of one run; %u cores)\n", cores);
    std::printf("  one file read and decoded:     median %.3f ms\n", median(loads) * 1000);
    std::printf("  %d modules, a new index:     median %.2f s, %.0f files/s\n", files, median(runs), rate);
    std::printf("  against the limit (%.0f files/s): %.2f (goal >= 0.8)\n", limit, rate / limit);
    std::printf("  the same reads on %u threads in one process: %.0f files/s; vorn --index %.2f of it\n",
                cores, parallel, rate / parallel);
    std::printf("  openmpt123 --info once a file:  %.1f files/s; vorn --index %.1f x (goal >= 20)\n",
                openmptRate, rate / openmptRate);
    std::printf("  rerun over %d unchanged files: median %.3f s (goal <= 0.5 s)\n", unchangedFiles,
                median(reruns));
    return 0;
}
