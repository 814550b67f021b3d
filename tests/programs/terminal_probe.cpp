// Drives platform::Terminal directly for the terminal tests: shows "READY", then prints the
// bytes of every key on row 2. "c" hands the terminal to a shell that moves the cursor and
// shows where the terminal reports it afterwards on row 3; "l" gives the terminal back and
// takes it again 5000 times and shows on row 4 how often it was raw once given back; "p"
// opens a second terminal 5000 times, each for plain text at once that it writes "<plain>" as,
// and then shows "PLAIN" on row 5; "q" ends.

#include "platform/terminal/terminal.h"

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

platform::Cells cells{};

void write(int row, int column, const std::string& text, std::uint8_t attribute) {
    for (std::size_t i = 0; i < text.size() && column + static_cast<int>(i) <= 80; ++i)
        cells[platform::cellIndex(row, column + static_cast<int>(i))] =
            platform::Cell{static_cast<std::uint8_t>(text[i]), attribute};
}

void runShell(const char* script) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl("/bin/sh", "sh", "-c", script, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::waitpid(child, nullptr, 0);
}

} // namespace

int main() {
    platform::Terminal terminal;
    platform::openTerminal(terminal);
    write(1, 1, "READY", 0x1E);
    std::string typed;
    for (;;) {
        platform::presentScreen(terminal, {cells, 1, 1, false, platform::CursorShape::original, 0});
        std::deque<std::string> keys;
        platform::collectKeys(terminal, keys);
        if (keys.empty()) {
            if (terminal.inputEnded) return 3;
            platform::waitForKeyBytesTimeoutOrFd(terminal);
            continue;
        }
        for (const std::string& key : keys) {
            if (key == "q") {
                platform::restoreTerminal(terminal);
                return 0;
            }
            if (key == "l") {
                int rawAfterRelease = 0;
                for (int turn = 0; turn < 5000; ++turn) {
                    platform::releaseTerminal(terminal);
                    termios mode{};
                    ::tcgetattr(terminal.fd, &mode);
                    if ((mode.c_lflag & ICANON) == 0) ++rawAfterRelease;
                    int row = 0;
                    int column = 0;
                    platform::reclaimTerminal(terminal, row, column);
                }
                write(4, 1, "RAW " + std::to_string(rawAfterRelease) + " ", 0x07);
                continue;
            }
            if (key == "p") {
                for (int turn = 0; turn < 5000; ++turn) {
                    platform::Terminal plain;
                    platform::openTerminal(plain);
                    platform::beginPlainText(plain);
                    [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, "<plain>", 7);
                }
                write(5, 1, "PLAIN", 0x07);
                continue;
            }
            if (key == "c") {
                platform::releaseTerminal(terminal);
                runShell("printf '\\033[10;5Hchild'");
                int row = 0;
                int column = 0;
                platform::reclaimTerminal(terminal, row, column);
                write(3, 1, "AT " + std::to_string(row) + "," + std::to_string(column), 0x07);
                continue;
            }
            for (const char byte : key) {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%02x ", static_cast<unsigned char>(byte));
                typed += hex;
            }
        }
        write(2, 1, typed, 0x07);
    }
}
