// The vorn program as the loader runs it: in a terminal of its own, with one argument made of
// modPath and the 12 cells of the listing. What it prints is checked as the user sees it.

#include "console/message_lines.h"
#include "console/text_console.h"
#include "player/display_text.h"
#include "player/vorn_main.h"
#include "tests/support/alsa_home.h"
#include "tests/support/demo_tunes.h"
#include "tests/support/files.h"
#include "tests/support/no_free_handles.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_directory.h"
#include "tools/module_writer.h"

#include <gtest/gtest.h>

#include <csignal>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string fakePlayer = std::string(TEST_PROGRAMS_DIR) + "/fake_player";

// A module folder with the demo modules and a few files that only look like modules.
struct ModuleFolder : ::testing::Test {
    testing_support::ScratchDirectory scratch;
    fs::path mods;
    fs::path log;
    fs::path emptyPath; // PATH without any player
    std::string player; // fakePlayer, by a path without blanks

    void SetUp() override {
        fs::permissions(scratch.path, fs::perms::all, fs::perm_options::replace);
        mods = scratch.path / "mods";
        emptyPath = scratch.path / "bin";
        fs::create_directories(mods);
        fs::create_directories(emptyPath);
        log = scratch.path / "player.log";
        player = testing_support::linkInside(scratch, fakePlayer);
        for (const tools::DemoTune& tune : tools::demoTunes())
            testing_support::writeBytes(mods / tune.fileName, tools::moduleBytes(tune));
        const std::string night = tools::moduleBytes(testing_support::tuneNamed("NIGHTRUN.MOD"));
        testing_support::writeBytes(mods / "CUT.MOD", night.substr(0, 1000)); // within the header
        // Larger than any module, without taking the disk's space.
        testing_support::makeFile(mods / "HUGE.MOD");
        fs::resize_file(mods / "HUGE.MOD", std::uintmax_t{4} << 30);
        std::mt19937 random(11);
        std::string noise(3000, '\0');
        for (char& c : noise)
            c = static_cast<char>(random());
        testing_support::writeBytes(mods / "RANDOM.MOD", noise);
        testing_support::writeBytes(mods / "EMPTY.MOD", "");
        testing_support::routeSoundToMissingCard(scratch.path);
        fs::create_directories(mods / "FOLDER.MOD");
        ::mkfifo((mods / "PIPE.MOD").c_str(), 0644);
        // Opening a socket fails (ENXIO) where a pipe would open.
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socketPath = (mods / "SOCKET.MOD").string();
        ASSERT_LT(socketPath.size(), sizeof address.sun_path);
        socketPath.copy(address.sun_path, socketPath.size());
        ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    void TearDown() override { ::close(socketFd); }
    int socketFd = -1;

    std::string modPath() const { return mods.string() + "/"; }

    testing_support::PtyProgram vorn(std::vector<std::string> arguments) const {
        testing_support::PtyProgram program{VORN_PATH, std::move(arguments), {}, {}, 25, 80};
        program.environment = {"PATH=" + emptyPath.string(), "FAKE_PLAYER_LOG=" + log.string(),
                               "HOME=" + scratch.path.string()};
        program.environment.push_back("VORN_PLAYER=" + player);
        return program;
    }
};

// Whether text is on the screen, also where vorn broke it between two rows: how a message
// with a path in it breaks depends on the path's length.
bool shows(const testing_support::VtermScreen& screen, std::string_view text) {
    std::string joined;
    for (int row = 1; row <= screen.rows; ++row) {
        std::string line = testing_support::rowCodes(screen, row);
        line.erase(line.find_last_not_of(' ') + 1);
        joined += line + " ";
    }
    return joined.find(text) != std::string::npos;
}

// Bytes typed at the terminal that no program has read: what the loader would read next.
std::string unreadInput(const testing_support::PtySession& session) {
    termios mode{};
    ::tcgetattr(session.slave, &mode);
    termios raw = mode; // typed bytes wait in the line being edited until raw mode
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(session.slave, TCSANOW, &raw);
    std::string unread;
    char buffer[64];
    for (ssize_t count; (count = ::read(session.slave, buffer, sizeof buffer)) > 0;)
        unread.append(buffer, static_cast<std::size_t>(count));
    ::tcsetattr(session.slave, TCSANOW, &mode);
    return unread;
}

// Lines of what the program wrote that are wider than its messages may be.
std::vector<std::string> overlongLines(const std::string& output) {
    std::vector<std::string> overlong;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::size_t characters = 0;
        for (char c : line)
            characters += c != '\r' && (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (characters > console::messageColumns) overlong.push_back(line);
    }
    return overlong;
}

// The message is on the screen (and what must not be, is not), every line fits 79 columns,
// vorn waits for the key, and the key ends it with status, consumed to its last byte.
void expectMessageThenKey(testing_support::PtySession& session,
                          const std::vector<std::string>& texts, int status,
                          const std::vector<std::string>& absent = {}) {
    ASSERT_TRUE(pumpUntil(session, [](const auto& s) {
        return shows(s, "Press any key to return");
    })) << testing_support::dump(session.screen);
    for (const std::string& text : texts)
        EXPECT_TRUE(shows(session.screen, text)) << text << "\n"
                                                 << testing_support::dump(session.screen);
    for (const std::string& text : absent)
        EXPECT_FALSE(shows(session.screen, text)) << text << "\n"
                                                  << testing_support::dump(session.screen);
    EXPECT_EQ(overlongLines(session.output), std::vector<std::string>{});
    testing_support::pumpFor(session, 150ms);
    EXPECT_FALSE(session.exited) << "ended without waiting for the key";
    // An arrow key, in one write as a terminal sends it: a wait that took only its first
    // byte would leave "[B" to the loader, which would read it as two keys.
    testing_support::sendBytes(session, "\x1b[B");
    EXPECT_EQ(testing_support::waitForExit(session), status);
    EXPECT_TRUE(testing_support::modeAsFound(session));
    EXPECT_EQ(unreadInput(session), "");
}

TEST_F(ModuleFolder, FilesThatCannotBePlayedGiveTheirMessageAndNeverReachThePlayer) {
    const struct {
        std::string name; // the 12 cells
        std::vector<std::string> texts;
        std::vector<std::string> absent = {};
    } cases[] = {
        // A folder plays what it holds: this one holds nothing.
        {"FOLDER  .MOD", {"FOLDER.MOD holds no module file that vorn plays"}},
        {"CUT     .MOD", {"CUT.MOD is not a module that vorn can play", "error loading file"}},
        {"RANDOM  .MOD", {"RANDOM.MOD is not a module that vorn can play", "MOD, S3M, XM, IT"}},
        {"EMPTY   .MOD", {"EMPTY.MOD is not a module"}},
        {"HUGE    .MOD", {"HUGE.MOD is larger than any module"}},
        {"PIPE    .MOD", {"PIPE.MOD is not a regular file"}},
        {"SOCKET  .MOD", {"SOCKET.MOD is not a regular file"}, {"chmod"}},
        {"MISSING .MOD",
         {"vorn: cannot find \"MISSING.MOD\" in " + mods.string(), "pick the file again"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::PtySession session(vorn({modPath() + c.name}));
        expectMessageThenKey(session, c.texts, player::exitBadFile, c.absent);
    }
    EXPECT_FALSE(fs::exists(log)) << testing_support::fileBytes(log);
}

TEST_F(ModuleFolder, AMissingFolderAndAMissingArgumentAreExplained) {
    {
        testing_support::PtySession session(vorn({"/no/such/folder/SONG    .MOD"}));
        expectMessageThenKey(session,
                             {"cannot find the folder of", "/no/such/folder/",
                              "first line of vornload.cfg", "run vorncfg"},
                             player::exitBadFile);
    }
    {
        testing_support::PtySession session(vorn({}));
        expectMessageThenKey(session, {"vorn: no module file was given"}, player::exitUsage);
    }
    {
        testing_support::PtySession session(vorn({"/no/such/folder/"}));
        expectMessageThenKey(session, {"cannot find the folder of", "/no/such/folder/"},
                             player::exitBadFile);
    }
}

TEST_F(ModuleFolder, ControlBytesInTheArgumentAreShownAsGlyphsNeverSentToTheTerminal) {
    testing_support::PtySession session(vorn({modPath() + "\x1b]0;x\x07\x1b[2J.MOD"}));
    expectMessageThenKey(session, {"cannot find"}, player::exitBadFile);
    EXPECT_EQ(session.output.find("\x1b]0;x"), std::string::npos);
    EXPECT_EQ(session.output.find("\x1b[2J"), std::string::npos);
}

TEST_F(ModuleFolder, AnUnreadableFileIsExplained) {
    fs::permissions(mods / "DRIFT.MOD", fs::perms::none, fs::perm_options::replace);
    testing_support::PtyProgram program = vorn({modPath() + "DRIFT   .MOD"});
    if (::geteuid() == 0) {
        // Root reads every file: run vorn as nobody instead.
        if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv to drop root";
        program.arguments.insert(program.arguments.begin(), VORN_PATH);
        program.arguments.insert(program.arguments.begin(),
                                 {"--reuid=65534", "--regid=65534", "--clear-groups"});
        program.path = "/usr/bin/setpriv";
    }
    testing_support::PtySession session(program);
    expectMessageThenKey(
        session, {"cannot read " + (mods / "DRIFT.MOD").string(), "Permission denied", "chmod u+r"},
        player::exitBadFile);
}

TEST_F(ModuleFolder, OtherReadErrorsAreGivenWithTheSystemsWordsAndNoChmodAdvice) {
    // Run in this process, with no file handle left: the file is found, but cannot be opened.
    console::TextConsole noTerminal; // detached
    const player::PlayerEnvironment environment{nullptr};
    ::testing::internal::CaptureStderr();
    int status = 0;
    {
        testing_support::NoFreeHandles exhausted;
        status = player::vornMain({(mods / "DRIFT.MOD").string(), {}, {}}, environment, noTerminal);
    }
    const std::string text = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, player::exitBadFile);
    EXPECT_NE(
        text.find("cannot read " + (mods / "DRIFT.MOD").string() + ": " + std::strerror(EMFILE)),
        std::string::npos)
        << text;
    EXPECT_EQ(text.find("chmod"), std::string::npos) << text;
}

TEST_F(ModuleFolder, AHandTypedHostNameIsPlayedAsItIs) {
    // Long enough that its messages must break the path.
    const fs::path longName =
        mods / (std::string(90, 'x') + " a long name that DOS could never hold.mod");
    fs::copy_file(mods / "Space Trek.mod", longName);
    for (const fs::path& path : {mods / "Space Trek.mod", longName}) {
        SCOPED_TRACE(path);
        fs::remove(log);
        testing_support::PtySession session(vorn({path.string()}));
        EXPECT_EQ(testing_support::waitForExit(session), 0)
            << testing_support::dump(session.screen);
        EXPECT_EQ(testing_support::fileBytes(log), path.string() + "\n");
    }
    // Its message breaks the long path to fit the screen.
    testing_support::writeBytes(longName, "not a module");
    testing_support::PtySession session(vorn({longName.string()}));
    expectMessageThenKey(session, {"could never", "hold.mod is not a module"}, player::exitBadFile);
}

TEST_F(ModuleFolder, ARelativeFolderBeginningWithADashReachesThePlayerAsAnAbsolutePath) {
    fs::create_directories(scratch.path / "-h");
    fs::copy_file(mods / "DRIFT.MOD", scratch.path / "-h" / "DRIFT.MOD");
    testing_support::PtyProgram program = vorn({"-h/DRIFT   .MOD"});
    program.workingDirectory = scratch.path.string();
    testing_support::PtySession session(program);
    EXPECT_EQ(testing_support::waitForExit(session), 0) << testing_support::dump(session.screen);
    EXPECT_EQ(testing_support::fileBytes(log),
              (fs::canonical(scratch.path) / "-h" / "DRIFT.MOD").string() + "\n");
}

TEST_F(ModuleFolder, ThePlayerGetsTheHostFileAsOneArgumentAndItsStatusIsVornsStatus) {
    {
        testing_support::PtySession session(vorn({modPath() + "SPACET~1.MOD"}));
        EXPECT_EQ(testing_support::waitForExit(session), 0)
            << testing_support::dump(session.screen);
        EXPECT_EQ(testing_support::fileBytes(log), (mods / "Space Trek.mod").string() + "\n");
    }
    fs::remove(log);
    for (const char* all : {"--all", "-a"}) {
        // The loader's listing choice ahead of the name changes nothing of what plays.
        testing_support::PtySession session(vorn({all, modPath() + "SPACET~1.MOD"}));
        EXPECT_EQ(testing_support::waitForExit(session), 0)
            << testing_support::dump(session.screen);
        EXPECT_EQ(testing_support::fileBytes(log), (mods / "Space Trek.mod").string() + "\n");
        fs::remove(log);
    }
    {
        // A hand-typed command line: the words are joined with one blank.
        testing_support::PtySession session(vorn({modPath() + "bounce", ".mod"}));
        EXPECT_EQ(testing_support::waitForExit(session), 0)
            << testing_support::dump(session.screen);
        EXPECT_EQ(testing_support::fileBytes(log), (mods / "bounce.mod").string() + "\n");
    }
    {
        testing_support::PtyProgram program = vorn({modPath() + "DRIFT   .MOD"});
        program.environment.push_back("FAKE_PLAYER_STATUS=3");
        testing_support::PtySession session(program);
        expectMessageThenKey(session, {"ended with exit status 3"}, 3);
    }
    {
        // Interrupted: vorn itself outlives the Ctrl+C and ends with the player's signal.
        testing_support::PtyProgram program = vorn({modPath() + "DRIFT   .MOD"});
        program.environment.push_back("FAKE_PLAYER_SIGNAL=2");
        testing_support::PtySession session(program);
        EXPECT_EQ(testing_support::waitForExit(session), 128 + 2);
        EXPECT_FALSE(shows(session.screen, "Press any key"));
    }
}

TEST_F(ModuleFolder, TheTerminalModeIsRestoredWhateverThePlayerLeftBehind) {
    for (const char* ending :
         {"FAKE_PLAYER_STATUS=0", "FAKE_PLAYER_SIGNAL=2", "FAKE_PLAYER_SIGNAL=3"}) {
        SCOPED_TRACE(ending);
        testing_support::PtyProgram program = vorn({modPath() + "DRIFT   .MOD"});
        program.environment.push_back("FAKE_PLAYER_ECHO_OFF=1");
        program.environment.push_back(ending);
        testing_support::PtySession session(program);
        EXPECT_GE(testing_support::waitForExit(session), 0);
        EXPECT_TRUE(testing_support::modeAsFound(session));
        EXPECT_TRUE(testing_support::terminalMode(session).c_lflag & ECHO);
    }
}

// The key wait has the terminal raw; a signal that ends vorn there gives it back as found.
TEST_F(ModuleFolder, ASignalDuringTheKeyWaitRestoresTheTerminal) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        testing_support::PtySession session(vorn({modPath() + "RANDOM  .MOD"}));
        ASSERT_TRUE(pumpUntil(session, [](const auto& s) {
            return shows(s, "Press any key to return");
        })) << testing_support::dump(session.screen);
        testing_support::pumpFor(session, 100ms); // into the raw read
        testing_support::signalProgram(session, signal);
        EXPECT_EQ(testing_support::waitForExit(session), 128 + signal);
        EXPECT_TRUE(testing_support::modeAsFound(session));
        EXPECT_TRUE(shows(session.screen, "Press any key to return")) << "the message stays";
    }
}

TEST_F(ModuleFolder, WithoutATerminalTheMessageGoesToStandardErrorAndNothingWaits) {
    int errors[2];
    ASSERT_EQ(::pipe(errors), 0);
    const std::string argument = modPath() + "RANDOM  .MOD";
    const std::string pathVariable = "PATH=" + emptyPath.string();
    pid_t child = ::fork();
    if (child == 0) {
        ::setsid(); // no controlling terminal
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(errors[1], 2);
        char* argv[] = {const_cast<char*>(VORN_PATH), const_cast<char*>(argument.c_str()), nullptr};
        char* envp[] = {const_cast<char*>(pathVariable.c_str()), nullptr};
        ::execve(VORN_PATH, argv, envp);
        ::_exit(99);
    }
    ::close(errors[1]);
    std::string text;
    char buffer[4096];
    pollfd wait{errors[0], POLLIN, 0};
    while (::poll(&wait, 1, 5000) > 0) {
        ssize_t count = ::read(errors[0], buffer, sizeof buffer);
        if (count <= 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(errors[0]);
    int status = 0;
    for (int i = 0; i < 500 && ::waitpid(child, &status, WNOHANG) == 0; ++i)
        ::usleep(10000);
    if (::waitpid(child, &status, WNOHANG) == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "vorn waited without a terminal";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == player::exitBadFile) << text;
    EXPECT_NE(text.find("is not a module that vorn can play"), std::string::npos) << text;
    EXPECT_EQ(text.find("Press any key"), std::string::npos) << text;
}

TEST(PlayerDisplayText, HostNamesAreShownWithoutControlsAndDosNamesAsGlyphs) {
    EXPECT_EQ(player::displayHostText("/m/Café ♪.mod"), "/m/Café ♪.mod");
    EXPECT_EQ(player::displayHostText("a\x1b[2Jb\x07\x7f"), "a?[2Jb??");
    EXPECT_EQ(player::displayHostText("\xc2\x9b"
                                      "1m"),
              "??1m"); // C1 CSI
    EXPECT_EQ(player::displayHostText("\xff\xc3\x28\xe2\x82"), "?\?(?\?");
    EXPECT_EQ(player::displayHostText("\xc0\xaf\xed\xa0\x80"), "?????"); // overlong, surrogate
    EXPECT_EQ(player::displayDosText("A\x1b\x82"
                                     "B"),
              "A←éB");
}

} // namespace
