// A stand-in player that records how it was called: every argument, argv[0] included, each
// followed by a NUL byte, and a line end after the last, appended to the file that
// ARGV_RECORDER_LOG names. One line per run, so a test also sees how often it ran. With
// ARGV_RECORDER_ANSWER set, it leaves that text in the answer pipe as vorn leaves the name
// of the last song it played.

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    const char* log = std::getenv("ARGV_RECORDER_LOG");
    if (log == nullptr) return 2;
    std::ofstream out(log, std::ios::binary | std::ios::app);
    for (int i = 0; i < argc; ++i) {
        out << argv[i];
        out.put('\0');
    }
    out.put('\n');
    const char* answer = std::getenv("ARGV_RECORDER_ANSWER");
    const char* pipe = std::getenv("VORN_ANSWER");
    if (answer != nullptr && pipe != nullptr) {
        const std::string line = std::string(answer) + "\n";
        if (::write(std::atoi(pipe), line.data(), line.size()) < 0) return 3;
    }
    return 0;
}
