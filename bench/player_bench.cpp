// vorn's own overhead: the time from the loader starting vorn to the player's first
// instruction, against starting the same player directly. This program is its own stand-in
// player: started with PLAYER_BENCH_STAMP set, it writes the clock to that file and ends.

#include "tools/module_writer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

long long nowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// Runs argv with extra environment entries, without a controlling terminal and with its
// output discarded; returns the microseconds from the start to the stamp the player wrote,
// or to the program's end when there is no stamp file to wait for.
double startToPlayerMicroseconds(const std::vector<std::string>& argv,
                                 const std::vector<std::string>& extraEnvironment,
                                 const fs::path& stamp) {
    std::vector<std::string> environment(extraEnvironment);
    for (char** entry = environ; *entry; ++entry)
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
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

    if (!stamp.empty()) fs::remove(stamp);
    const long long start = nowNanoseconds();
    pid_t child = 0;
    if (posix_spawn(&child, arguments[0], &actions, &attributes, arguments.data(), envp.data()) !=
        0)
        return -1;
    int status = 0;
    waitpid(child, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    long long stamped = 0;
    std::ifstream(stamp) >> stamped;
    if (stamp.empty()) return static_cast<double>(nowNanoseconds() - start) / 1000.0;
    return stamped ? static_cast<double>(stamped - start) / 1000.0 : -1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main() {
    if (const char* stamp = std::getenv("PLAYER_BENCH_STAMP")) {
        const long long now = nowNanoseconds();
        std::ofstream(stamp) << now;
        return 0;
    }
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path folder =
        fs::temp_directory_path() / ("player-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    for (const tools::DemoTune& tune : tools::demoTunes()) {
        const std::string bytes = tools::moduleBytes(tune);
        std::ofstream(folder / tune.fileName, std::ios::binary).write(bytes.data(), bytes.size());
    }
    const fs::path stamp = folder / "stamp";
    const std::vector<std::string> stampEnvironment = {"PLAYER_BENCH_STAMP=" + stamp.string()};
    std::vector<std::string> vornEnvironment = stampEnvironment;
    vornEnvironment.push_back("VORN_PLAYER=" + self.string());

    const struct {
        const char* label;
        std::vector<std::string> argv;
        std::vector<std::string> environment;
    } runs[] = {
        {"player started directly",
         {self.string(), (folder / "DRIFT.MOD").string()},
         stampEnvironment},
        {"through vorn, 8.3 name",
         {VORN_PATH, folder.string() + "/DRIFT   .MOD"},
         vornEnvironment},
        {"through vorn, short name",
         {VORN_PATH, folder.string() + "/SPACET~1.MOD"},
         vornEnvironment},
    };
    constexpr int rounds = 300;
    std::vector<std::vector<double>> times(std::size(runs));
    for (int round = 0; round < rounds; ++round)
        for (std::size_t i = 0; i < std::size(runs); ++i)
            times[i].push_back(startToPlayerMicroseconds(runs[i].argv, runs[i].environment, stamp));
    std::vector<double> bare;
    for (int round = 0; round < rounds; ++round)
        bare.push_back(startToPlayerMicroseconds({VORN_PATH}, {}, {}));
    fs::remove_all(folder);

    const double direct = median(times[0]);
    std::printf("start to player's first instruction, median of %d runs:\n", rounds);
    for (std::size_t i = 0; i < std::size(runs); ++i) {
        if (std::count(times[i].begin(), times[i].end(), -1.0) > 0) {
            std::printf("  %-26s failed\n", runs[i].label);
            return 1;
        }
        const double m = median(times[i]);
        std::printf("  %-26s %8.0f us", runs[i].label, m);
        if (i > 0)
            std::printf("   vorn overhead %6.0f us (%.2f x a direct start)", m - direct,
                        m / direct);
        std::printf("\n");
    }
    std::printf("  %-26s %8.0f us   (vorn's own process start and end, no file)\n",
                "vorn without an argument", median(bare));
    return 0;
}
