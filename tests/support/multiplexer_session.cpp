/*
 * Runs a program inside a private tmux or GNU screen server and steers that server through its
 * command line tool. The constructor writes a configuration and a pane script that waits at a
 * FIFO, starts the server with recording on, and only then opens the FIFO, so the log misses
 * nothing the program writes. From there settle feeds the growing log to libvterm, typeInto sends
 * keys, and capturePane asks the multiplexer for its own picture to compare with that replay.
 * Calls to the tool pass through runTool, which forks, collects the output and enforces a
 * deadline.
 */
#include "tests/support/multiplexer_session.h"

#include "platform/terminal/code_page_437.h"
#include "tests/support/files.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
// Bounds one call of the tool, and also the waits for the pane's script and for screen's hardcopy
// file.
constexpr auto toolTimeout = 5s;
// The name given when the screen session starts and used again to address it; the private
// SCREENDIR keeps it apart from other sessions.
constexpr std::string_view screenSessionName = "vorntest";

// The environment of every call of the tool: nothing of the caller's, so that no setting of
// the machine's or the user's reaches the server.
std::vector<std::string> toolEnvironment(const MultiplexerSession& session) {
    // With HOME in the scratch folder, a configuration in the user's own home is not picked up.
    std::vector<std::string> environment{"PATH=/usr/bin:/bin", "HOME=" + session.folder.string(),
                                         "LANG=C.UTF-8"};
    if (session.multiplexer == Multiplexer::screen) {
        environment.push_back("SCREENDIR=" + (session.folder / "sockets").string());
        environment.push_back("SYSSCREENRC=/dev/null");
    }
    return environment;
}

// Runs the tool with these arguments, its output collected; nothing when it fails, or when it
// has not ended within the time limit (it is killed then).
std::optional<std::string> runTool(const std::vector<std::string>& environment,
                                   const std::vector<std::string>& arguments) {
    // Both ends close on exec, but dup2 clears that flag on the copy, so the tool keeps just its
    // standard output.
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    // exec wants pointers to mutable, null-terminated text, so the arguments are copied; the
    // pointers hold only while these strings stay unchanged.
    std::vector<std::string> strings = arguments;
    std::vector<char*> argv;
    for (std::string& text : strings)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings = environment;
    std::vector<char*> envp;
    for (std::string& text : envStrings)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    const pid_t child = ::fork();
    // The child takes a process group of its own, so that a kill after the deadline also reaches
    // what the tool started. Exit status 127 stands for a failed exec.
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        const int none = ::open("/dev/null", O_RDWR);
        ::dup2(none, STDIN_FILENO);
        ::dup2(none, STDERR_FILENO);
        ::setpgid(0, 0);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (child < 0) {
        ::close(out[0]);
        return std::nullopt;
    }
    std::string output;
    const auto deadline = Clock::now() + toolTimeout;
    for (;;) {
        // Worked out anew on each round, so that the deadline covers the whole run and not each
        // read.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd readable{out[0], POLLIN, 0};
        // A negative timeout would make poll wait without end, so the time left is tested first.
        if (left <= 0ms || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0) break;
        char bytes[4096];
        const ssize_t n = ::read(out[0], bytes, sizeof bytes);
        // Zero is end of file, which comes once every write end is closed; that is why the parent
        // closed its own copy after the fork.
        if (n <= 0) break;
        output.append(bytes, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    // The end of the output is not yet the end of the process, so the exit is awaited separately,
    // under the same deadline.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        // The group may not exist yet if the child was slow to reach setpgid, hence the second
        // kill by its own number; the blocking wait then collects it.
        if (Clock::now() >= deadline) {
            ::kill(-child, SIGKILL);
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(5ms);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return output;
}

std::optional<std::string> tool(const MultiplexerSession& session,
                                std::vector<std::string> arguments) {
    // Puts the address of this session's server in front of the command: the socket path for tmux,
    // the session name and window 0 for screen.
    if (session.multiplexer == Multiplexer::tmux) {
        arguments.insert(arguments.begin(), {"tmux", "-S", (session.folder / "socket").string()});
    } else {
        arguments.insert(arguments.begin(),
                         {"screen", "-S", std::string(screenSessionName), "-p", "0", "-X"});
    }
    return runTool(toolEnvironment(session), arguments);
}

// The script the pane runs: it waits for the word that the recording has started, then runs
// the program with only the environment given and what the multiplexer sets.
std::string paneScript(const MultiplexedProgram& program, const std::filesystem::path& go) {
    // Opening a FIFO for reading blocks until a writer opens it, so the shell stops here until
    // openGate comes.
    std::string script = "read go < " + shellQuoted(go.string()) + "\n";
    if (!program.workingDirectory.empty())
        script += "cd " + shellQuoted(program.workingDirectory) + " || exit 126\n";
    // What the multiplexer tells its programs: its terminal type, and where it is tmux.
    script += "exec env -i TERM=\"$TERM\" ${TMUX+\"TMUX=$TMUX\"}";
    // These follow TERM and TMUX, and env lets the last setting of a name win, so a TERM given
    // here overrides the multiplexer's.
    for (const std::string& setting : program.environment)
        script += " " + shellQuoted(setting);
    script += " " + shellQuoted(program.path);
    for (const std::string& argument : program.arguments)
        script += " " + shellQuoted(argument);
    return script + "\n";
}

// Opens the pane's gate once its script waits at it.
bool openGate(const std::filesystem::path& go) {
    const auto deadline = Clock::now() + toolTimeout;
    while (Clock::now() < deadline) {
        // A non-blocking open for writing fails with ENXIO while nobody reads the FIFO, which here
        // means that the script has not reached its read yet; any other error is final.
        const int fd = ::open(go.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            const bool written = ::write(fd, "\n", 1) == 1;
            ::close(fd);
            return written;
        }
        if (errno != ENXIO) return false;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

} // namespace

std::string shellQuoted(std::string_view text) {
    // Nothing is special between single quotes except the quote itself, which is written by
    // closing, escaping and reopening: it's becomes 'it'\''s', and empty text becomes '', still
    // one word.
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string multiplexerMissing(Multiplexer multiplexer) {
    // Asking for the version needs no session; any failure of runTool, a nonzero exit status
    // included, counts as not installed.
    const std::vector<std::string> version = multiplexer == Multiplexer::tmux
                                                 ? std::vector<std::string>{"tmux", "-V"}
                                                 : std::vector<std::string>{"screen", "-v"};
    if (!runTool({"PATH=/usr/bin:/bin"}, version))
        return version[0] + " is not installed (scripts/install-deps.sh installs it)";
    return {};
}

// Does not throw when a step of the start fails: it sets failure and returns, so callers must look
// at failure before using the session. The folder must exist already. The replay is built from
// rows and columns, which are declared before it and so are set first.
MultiplexerSession::MultiplexerSession(const MultiplexedProgram& program,
                                       const std::filesystem::path& where)
    : multiplexer(program.multiplexer), folder(where), log(where / "pane.log"),
      rows(multiplexer == Multiplexer::tmux ? program.rows : 24),
      columns(multiplexer == Multiplexer::tmux ? program.columns : 80),
      replay(std::make_unique<VtermScreen>(rows, columns)) {
    const std::filesystem::path go = folder / "go";
    const std::filesystem::path script = folder / "pane.sh";
    writeBytes(script, paneScript(program, go));
    writeBytes(log, "");
    if (::mkfifo(go.c_str(), 0600) != 0) {
        failure = "no FIFO for the pane's gate";
        return;
    }
    const std::string command = "sh " + shellQuoted(script.string());
    if (multiplexer == Multiplexer::tmux) {
        // Without a status line the pane has all the rows; remain-on-exit keeps the pane for
        // capturing after the program has ended.
        std::string configuration = "set -g status off\nset -g remain-on-exit on\n";
        if (!program.terminalType.empty())
            configuration += "set -g default-terminal " + program.terminalType + "\n";
        writeBytes(folder / "tmux.conf", configuration);
        if (!tool(*this, {"-f", (folder / "tmux.conf").string(), "new-session", "-d", "-x",
                          std::to_string(columns), "-y", std::to_string(rows), command})) {
            failure = "tmux new-session failed";
            return;
        }
        // The pane exists now but its script still waits at the gate, so the pipe is in place
        // before the program's first byte.
        if (!tool(*this, {"pipe-pane", "-o", "cat >> " + shellQuoted(log.string())})) {
            failure = "tmux pipe-pane failed";
            return;
        }
    } else {
        // screen refuses a socket directory that others can enter.
        std::filesystem::create_directories(folder / "sockets");
        std::filesystem::permissions(folder / "sockets", std::filesystem::perms::owner_all);
        // A flush time of 0 makes screen write the log without delay, and zombie keeps the window
        // after the program has ended.
        std::string configuration =
            "logfile " + log.string() + "\nlogfile flush 0\ndefutf8 on\nzombie qr\n";
        if (!program.terminalType.empty()) configuration += "term " + program.terminalType + "\n";
        writeBytes(folder / "screenrc", configuration);
        // Calls runTool directly, since tool would add the options that address a session already
        // running; -L turns the log on from the start.
        if (!runTool(toolEnvironment(*this),
                     {"screen", "-c", (folder / "screenrc").string(), "-L", "-dmS",
                      std::string(screenSessionName), "-U", "sh", script.string()})) {
            failure = "screen -dmS failed";
            return;
        }
    }
    if (!openGate(go)) failure = "the pane's script never started";
}

// Runs after a failed start as well; the call then merely fails, and its result is dropped.
MultiplexerSession::~MultiplexerSession() {
    if (multiplexer == Multiplexer::tmux)
        tool(*this, {"kill-server"});
    else
        tool(*this, {"quit"});
}

void typeInto(const MultiplexerSession& session, std::string_view bytes) {
    if (session.multiplexer == Multiplexer::tmux) {
        // Each byte becomes one argument of two hex digits: Escape and [ are sent as 1b 5b. The
        // cast keeps a byte above 7f from being widened as a negative number.
        std::vector<std::string> arguments{"send-keys", "-H"};
        for (const char byte : bytes) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(byte));
            arguments.emplace_back(hex);
        }
        tool(session, arguments);
    } else {
        std::string escaped;
        for (const char byte : bytes) {
            // Always three digits, so that a digit typed next is not read as part of the escape:
            // Escape then 1 gives \033\061.
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(byte));
            escaped += octal;
        }
        tool(session, {"stuff", escaped});
    }
}

bool settle(MultiplexerSession& session, const std::function<bool(const VtermScreen&)>& done,
            std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // Counting from the call means that at least the quiet time passes, even if nothing new is
    // written.
    auto lastChange = Clock::now();
    for (;;) {
        const std::string recorded = fileBytes(session.log);
        if (recorded.size() > session.replayed) {
            feed(*session.replay, std::string_view(recorded).substr(session.replayed));
            // Taken and dropped: the program's queries are answered by the multiplexer, not by
            // this replay.
            takeAnswers(*session.replay);
            session.replayed = recorded.size();
            lastChange = Clock::now();
        }
        // Tested before the deadline, so that a state reached in the last round still counts.
        if (Clock::now() - lastChange >= quiet && done(*session.replay)) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
}

namespace {

bool captureTmux(const MultiplexerSession& session, PaneShot& shot) {
    const auto captured = tool(session, {"capture-pane", "-e", "-N", "-p"});
    const auto cursor =
        tool(session, {"display-message", "-p", "#{cursor_x} #{cursor_y} #{cursor_flag}"});
    if (!captured || !cursor) return false;
    shot.screen = std::make_unique<VtermScreen>(session.rows, session.columns);
    std::string bytes = "\x1b[H\x1b[2J";
    const std::vector<std::string> lines = linesOf(*captured);
    // The line break goes between lines only; one after the last row would scroll the screen up.
    for (std::size_t i = 0; i < lines.size(); ++i)
        bytes += (i > 0 ? "\r\n" : "") + lines[i]; // attributes go on across lines
    int x = 0;
    int y = 0;
    int visible = 0;
    std::istringstream(*cursor) >> x >> y >> visible;
    // tmux counts from 0 and the escape sequence from 1, row first: "5 3 1" moves to row 4, column
    // 6, and shows the cursor.
    bytes += "\x1b[" + std::to_string(y + 1) + ";" + std::to_string(x + 1) + "H";
    bytes += visible != 0 ? "\x1b[?25h" : "\x1b[?25l";
    feed(*shot.screen, bytes);
    shot.rows.clear();
    for (int row = 1; row <= session.rows; ++row)
        shot.rows.push_back(rowCodes(*shot.screen, row));
    return true;
}

bool captureScreen(const MultiplexerSession& session, PaneShot& shot) {
    const std::filesystem::path copy = session.folder / "hardcopy";
    std::error_code ignored;
    // An old copy must go first, or its text would pass for the new one.
    std::filesystem::remove(copy, ignored);
    if (!tool(session, {"hardcopy", copy.string()})) return false;
    // The server writes the copy after the command has returned.
    const auto deadline = Clock::now() + toolTimeout;
    std::string text;
    for (;;) {
        text = fileBytes(copy);
        if (!text.empty() || Clock::now() >= deadline) break;
        std::this_thread::sleep_for(10ms);
    }
    // Text in the file does not mean that all of it is there, so the server gets a moment more
    // before the copy is read again.
    std::this_thread::sleep_for(50ms);
    text = fileBytes(copy);
    shot.rows = linesOf(text);
    // Brings the copy to the full size of the pane, with missing cells as blanks, so that rows can
    // be compared column by column.
    shot.rows.resize(static_cast<std::size_t>(session.rows));
    for (std::string& row : shot.rows)
        row.resize(static_cast<std::size_t>(session.columns), ' ');
    return !text.empty();
}

} // namespace

bool capturePane(const MultiplexerSession& session, PaneShot& shot) {
    return session.multiplexer == Multiplexer::tmux ? captureTmux(session, shot)
                                                    : captureScreen(session, shot);
}

char hardcopyByteOf(std::uint8_t code) {
    // Code 0xC9 shows as U+2554, so its byte is 0x54, the letter T; different glyphs can therefore
    // share a byte.
    const char32_t glyph = platform::glyphOf(code);
    return glyph == 0 ? ' ' : static_cast<char>(glyph & 0xFF);
}

} // namespace testing_support
