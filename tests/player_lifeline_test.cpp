// vorn never outlives what it plays for: it ends soon after the loader that started it,
// however the loader ends and whether the loader's vorn is the program itself or a shell
// script that starts it, and soon after its terminal has gone, even where it ignores SIGHUP.

#include "tests/support/alsa_home.h"
#include "tests/support/browser_session.h"
#include "tests/support/demo_tunes.h"
#include "tests/support/files.h"
#include "tests/support/now_playing.h"
#include "tests/support/scratch_directory.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How soon vorn must be gone once what it plays for has gone.
constexpr auto endLimit = 1s;
// And a player that ignores the signals asking it to end.
constexpr auto deafPlayerEndLimit = 1500ms;

struct Process {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t session = 0;
    char state = '?';
};

// A file of /proc, or "" once its process has gone (which a stream would throw for).
std::string procText(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char bytes[1024];
    const ssize_t n = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    return n > 0 ? std::string(bytes, static_cast<std::size_t>(n)) : std::string();
}

std::vector<Process> processes() {
    std::vector<Process> found;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string text = procText(entry.path() / "stat");
        const std::size_t nameEnd = text.rfind(')'); // the command's name may hold anything
        if (nameEnd == std::string::npos) continue;
        Process process;
        process.pid = std::stoi(name);
        std::istringstream fields(text.substr(nameEnd + 1));
        pid_t group = 0;
        fields >> process.state >> process.parent >> group >> process.session;
        found.push_back(process);
    }
    return found;
}

// The programs that run in the terminal's session besides its leader; an ended one that
// waits to be reaped (a zombie) runs no more.
std::vector<Process> runningBesidesLeader(pid_t leader) {
    std::vector<Process> running;
    for (const Process& process : processes())
        if (process.session == leader && process.pid != leader && process.state != 'Z')
            running.push_back(process);
    return running;
}

// The commands of those programs, for a failure's message.
std::string leftOver(pid_t leader) {
    std::string names;
    for (const Process& process : runningBesidesLeader(leader)) {
        std::string name = procText("/proc/" + std::to_string(process.pid) + "/comm");
        if (!name.empty()) name.pop_back(); // its line end
        names += name + " (" + process.state + ") ";
    }
    return names;
}

bool playing(const VtermScreen& screen) {
    return elapsedSeconds(screen) >= 0;
}

// Keeps reading the terminal (a program blocked on a full terminal could not end) until no
// program besides the leader runs in it, or the limit has passed.
bool sessionEmptyWithin(PtySession& session, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        if (runningBesidesLeader(session.child).empty()) return true;
        if (Clock::now() >= deadline) return false;
        pumpFor(session, 10ms);
    }
}

std::string longSong() {
    return tools::moduleBytes(longTune(tools::demoTunes().front()));
}

std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

// The loader ended by a signal while the real vorn plays; while a shell script in the player
// folder runs vorn as its child (which a signal passed on to the script does not reach); and
// while vorn waits for another player that VORN_PLAYER names, also one that ignores SIGTERM
// and SIGHUP: it gets SIGKILL a second after SIGTERM.
TEST(Lifeline, VornEndsSoonAfterTheLoaderHoweverTheLoaderEnds) {
    enum class Player { vorn, wrapper, other, deaf };
    for (const Player kind : {Player::vorn, Player::wrapper, Player::other, Player::deaf}) {
        for (const int signal : {SIGKILL, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + ", " + strsignal(signal));
            ScratchDirectory folder;
            const fs::path mods = folder.path / "mods";
            const fs::path player = folder.path / "player";
            fs::create_directories(mods);
            fs::create_directories(player);
            writeBytes(mods / "song.mod", longSong());
            std::vector<std::string> environment{"HOME=" + folder.path.string()};
            if (kind == Player::wrapper) {
                writeBytes(player / "vorn",
                           "#!/bin/sh\n" + quoted(VORN_PATH) + " \"$@\"\nexit $?\n");
                fs::permissions(player / "vorn", fs::perms::owner_all);
            } else {
                fs::create_symlink(VORN_PATH, player / "vorn");
            }
            if (kind == Player::other || kind == Player::deaf) {
                const fs::path other = folder.path / "other";
                writeBytes(other, std::string("#!/bin/sh\n") +
                                      (kind == Player::deaf ? "trap '' TERM HUP\n" : "") +
                                      "echo 0:00 playing\nexec sleep 60\n");
                fs::permissions(other, fs::perms::owner_all);
                environment.push_back("VORN_PLAYER=" + other.string());
            }
            writeLoaderSettings(folder.path, mods.string() + "/", player.string() + "/");
            routeSoundToMissingCard(folder.path);
            // Started as a shell starts a command: the end of a session's leader would hang
            // up the terminal, which ends vorn whatever the loader does.
            PtyProgram program = loaderIn(folder.path, environment);
            program.arguments = {"-c", "\"$0\"; exec sleep 60", program.path};
            program.path = "/bin/sh";
            PtySession session(program);
            ASSERT_TRUE(reachBrowser(session)) << dump(session.screen);
            sendBytes(session, "\r");
            ASSERT_TRUE(pumpUntil(session, [&](const VtermScreen& screen) {
                return kind == Player::other || kind == Player::deaf
                           ? screenContains(screen, "0:00 playing")
                           : playing(screen);
            })) << dump(session.screen);

            const std::vector<Process> running = runningBesidesLeader(session.child);
            ASSERT_EQ(running.size(), kind == Player::vorn ? 2u : 3u)
                << "the loader, vorn, and the script or the other player";
            pid_t loader = 0;
            for (const Process& process : running)
                if (process.parent == session.child) loader = process.pid;
            ASSERT_NE(loader, 0);
            ::kill(loader, signal);
            EXPECT_TRUE(
                sessionEmptyWithin(session, kind == Player::deaf ? deafPlayerEndLimit : endLimit))
                << leftOver(session.child) << " left\n"
                << dump(session.screen);
            EXPECT_TRUE(modeAsFound(session));
        }
    }
}

// The terminal closed (the window, the connection) under a playing vorn, which may ignore the
// hang-up signal that comes with it (started by nohup or a program that ignores it).
TEST(Lifeline, VornEndsSoonAfterItsTerminalHasGone) {
    for (const bool hangUpIgnored : {false, true}) {
        SCOPED_TRACE(hangUpIgnored ? "SIGHUP ignored" : "SIGHUP");
        ScratchDirectory folder;
        const fs::path song = folder.path / "song.mod";
        writeBytes(song, longSong());
        routeSoundToMissingCard(folder.path);
        PtyProgram program{.path = VORN_PATH,
                           .arguments = {song.string()},
                           .environment = {"HOME=" + folder.path.string()},
                           .workingDirectory = {}};
        if (hangUpIgnored) {
            program.arguments = {"-c", "trap '' HUP; exec \"$0\" \"$@\"", VORN_PATH, song.string()};
            program.path = "/bin/sh";
        }
        PtySession session(program);
        ASSERT_TRUE(pumpUntil(session, playing)) << dump(session.screen);

        ::close(session.master);
        ::close(session.slave);
        session.master = session.slave = -1;
        const auto deadline = Clock::now() + endLimit;
        while (::waitpid(session.child, nullptr, WNOHANG) == 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        session.exited = ::kill(session.child, 0) != 0;
        EXPECT_TRUE(session.exited) << "vorn still runs";
    }
}

} // namespace
