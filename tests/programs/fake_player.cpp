// A stand-in module player for vorn's tests: writes its arguments, one a line, to the
// file named by FAKE_PLAYER_LOG, can leave the terminal without echo as some players do when
// they are interrupted (FAKE_PLAYER_ECHO_OFF), and exits with FAKE_PLAYER_STATUS or by the
// signal FAKE_PLAYER_SIGNAL, sent to its whole process group as Ctrl+C on a terminal is.

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (const char* log = std::getenv("FAKE_PLAYER_LOG")) {
        std::ofstream out(log, std::ios::app);
        for (int i = 1; i < argc; ++i)
            out << argv[i] << '\n';
    }
    if (std::getenv("FAKE_PLAYER_ECHO_OFF")) {
        int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY);
        termios mode{};
        if (tty >= 0 && ::tcgetattr(tty, &mode) == 0) {
            mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
            ::tcsetattr(tty, TCSANOW, &mode);
        }
    }
    if (const char* signal = std::getenv("FAKE_PLAYER_SIGNAL")) {
        std::signal(std::atoi(signal), SIG_DFL);
        ::kill(0, std::atoi(signal));
    }
    const char* status = std::getenv("FAKE_PLAYER_STATUS");
    return status ? std::atoi(status) : 0;
}
