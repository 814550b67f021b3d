// The memory the settings reader takes for a file with one long line: the peak resident size
// a fresh process gains while readSettings reads "vornload.cfg" of a 5 MB first line (and a
// short second), as a multiple of the file's size. Each reading runs in a process of its
// own (this program started again with --read), so that no earlier allocation is reused;
// the median of several runs is printed, beside a file of two short lines for the
// constant part.

#include "bench/median.h"
#include "settings/settings.h"
#include "tests/support/files.h"
#include "tests/support/scratch_directory.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int runs = 7;
constexpr std::size_t longLine = 5'000'000;

long peakKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// In the child: the peak's growth over the reading, in kilobytes, on standard output.
int readAndReport(const char* folder) {
    if (::chdir(folder) != 0) return 1;
    const long before = peakKilobytes();
    const settings::Settings read = settings::readSettings();
    const long after = peakKilobytes();
    std::printf("%ld %zu\n", after - before, read.modPath.size() + read.playerPath.size());
    return 0;
}

// One reading in a new process: the peak's growth in bytes.
double growthOfOneReading(const fs::path& folder) {
    const std::string command =
        "'" + fs::read_symlink("/proc/self/exe").string() + "' --read '" + folder.string() + "'";
    FILE* child = ::popen(command.c_str(), "r");
    if (child == nullptr) return -1;
    long kilobytes = -1;
    std::size_t valueBytes = 0;
    if (std::fscanf(child, "%ld %zu", &kilobytes, &valueBytes) != 2) kilobytes = -1;
    ::pclose(child);
    return static_cast<double>(kilobytes) * 1024;
}

double medianGrowth(const fs::path& folder) {
    std::vector<double> growths;
    for (int run = 0; run < runs; ++run)
        growths.push_back(growthOfOneReading(folder));
    return bench::median(growths);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--read") return readAndReport(argv[2]);
    testing_support::ScratchDirectory small;
    testing_support::writeBytes(small.path / settings::settingsFileName, "c:\\m\\\r\nc:\\p\\\r\n");
    testing_support::ScratchDirectory large;
    const std::string content = "c:\\" + std::string(longLine, 'm') + "\\\r\nc:\\p\\\r\n";
    testing_support::writeBytes(large.path / settings::settingsFileName, content);

    const double constant = medianGrowth(small.path);
    const double growth = medianGrowth(large.path);
    const double size = static_cast<double>(content.size());
    std::printf("settings reader, peak memory gained (median of %d runs)\n", runs);
    std::printf("  two short lines:       %8.0f KB\n", constant / 1024);
    std::printf("  a 5 MB first line:     %8.0f KB = %.2fx the file (%.0f KB)\n", growth / 1024,
                growth / size, size / 1024);
    return 0;
}
