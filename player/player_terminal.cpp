#include "player/player_terminal.h"

#include "platform/terminal/terminal_signals.h"
#include "platform/terminal/write_all.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace player {

namespace {

// Keys such as the arrows arrive as several bytes: what follows the first byte closely
// belongs to the same key and is consumed with it, so that nothing of it reaches the loader.
void readOneKey(int fd) {
    char buffer[64];
    pollfd waiting{fd, POLLIN, 0};
    int timeout = -1;
    while (true) {
        int ready = ::poll(&waiting, 1, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return;
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (count <= 0) return; // the terminal hung up
        timeout = 30;
    }
}

// Where the character behind the first messageColumns of the line starts; npos when the
// line fits.
std::size_t overflowOf(std::string_view line) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < line.size(); ++i)
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80 && characters++ == messageColumns)
            return i;
    return std::string_view::npos;
}

} // namespace

std::string fitToColumns(std::string_view text) {
    std::string fitted;
    while (true) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        for (std::size_t cut; (cut = overflowOf(line)) != std::string_view::npos;) {
            const std::size_t blank = line.rfind(' ', cut);
            const bool atBlank = blank != std::string_view::npos && blank > 0;
            fitted.append(line.substr(0, atBlank ? blank : cut)) += '\n';
            line.remove_prefix(atBlank ? blank + 1 : cut);
        }
        fitted.append(line);
        if (end == std::string_view::npos) return fitted;
        fitted += '\n';
        text.remove_prefix(end + 1);
    }
}

PlayerTerminal::~PlayerTerminal() {
    restoreSettings(*this);
    if (ownsFd) ::close(fd);
}

void openPlayerTerminal(PlayerTerminal& terminal) {
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        terminal.fd = fd;
        terminal.ownsFd = true;
    } else if (::isatty(STDIN_FILENO)) {
        terminal.fd = STDIN_FILENO;
    }
    if (terminal.fd >= 0) terminal.saved = ::tcgetattr(terminal.fd, &terminal.settings) == 0;
}

void restoreSettings(const PlayerTerminal& terminal) {
    if (terminal.saved) ::tcsetattr(terminal.fd, TCSADRAIN, &terminal.settings);
}

void writeMessage(const PlayerTerminal& terminal, std::string_view text) {
    const std::string fitted = fitToColumns(text);
    if (terminal.fd < 0) {
        platform::writeAllBestEffort(STDERR_FILENO, fitted);
        return;
    }
    std::string lines;
    for (char c : fitted) {
        if (c == '\n') lines += '\r';
        lines += c;
    }
    platform::writeAllBestEffort(terminal.fd, lines);
}

void waitForAnyKey(const PlayerTerminal& terminal) {
    if (terminal.fd < 0) return;
    writeMessage(terminal, "Press any key to return");
    termios raw = terminal.settings;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // A signal that ends or stops vorn during the wait must not leave the terminal raw; what
    // is on the screen is plain text, which the handlers leave as it is.
    platform::TerminalState state;
    state.fd = terminal.fd;
    state.original = terminal.settings;
    state.raw = raw;
    state.rawMode = true;
    state.plainText = true;
    if (terminal.saved) {
        platform::watchSignals();
        platform::publishRestorePlan(platform::makeRestorePlan(state));
        ::tcsetattr(terminal.fd, TCSADRAIN, &raw);
    }
    readOneKey(terminal.fd);
    if (terminal.saved) {
        // The handlers keep the plan until the mode is back: an end in between restores it,
        // and a continue does not make the terminal raw again.
        state.releasing = true;
        platform::publishRestorePlan(platform::makeRestorePlan(state));
        restoreSettings(terminal);
        platform::publishRestorePlan(platform::RestorePlan{});
    }
    writeMessage(terminal, "\n");
}

} // namespace player
