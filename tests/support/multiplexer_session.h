#pragma once
// A program run inside a multiplexer of its own: a detached tmux session on a private socket,
// or a detached GNU screen session in a private SCREENDIR, with an empty configuration, both
// under the scratch directory they are given. Everything the program writes to its pane is
// recorded (tmux's pipe-pane, screen's log) from its first byte on, so that the pane as the
// multiplexer shows it can be compared with the same bytes replayed in libvterm. Every call
// of the tool has a time limit; the destructor ends the server and whatever runs in it.

#include "tests/support/vterm_screen.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

enum class Multiplexer { tmux, screen };

struct MultiplexedProgram {
    Multiplexer multiplexer = Multiplexer::tmux;
    std::string terminalType; // tmux's default-terminal; screen's term; empty: its own
    std::string path;         // the program
    std::vector<std::string> arguments;
    std::vector<std::string> environment; // "NAME=value", all the program has besides TERM
    std::string workingDirectory;
    int rows = 25; // tmux only: a detached screen session is 80 x 24
    int columns = 80;
};

struct MultiplexerSession {
    Multiplexer multiplexer = Multiplexer::tmux;
    std::filesystem::path folder; // the socket or SCREENDIR, configuration, log and scripts
    std::filesystem::path log;    // every byte the program wrote to its pane
    std::string failure;          // why the session could not start; empty once it runs
    int rows = 0;
    int columns = 0;
    std::unique_ptr<VtermScreen> replay; // the recording as libvterm shows it, so far
    std::size_t replayed = 0;            // bytes of the recording fed to it

    MultiplexerSession(const MultiplexedProgram& program, const std::filesystem::path& folder);
    ~MultiplexerSession();
    MultiplexerSession(const MultiplexerSession&) = delete;
    MultiplexerSession& operator=(const MultiplexerSession&) = delete;
};

// The text as one word of the shell, quoted.
std::string shellQuoted(std::string_view text);

// Why the tool cannot run on this machine (not installed, or no server starts); empty when it
// can.
std::string multiplexerMissing(Multiplexer multiplexer);

// Types bytes into the pane, as keys.
void typeInto(const MultiplexerSession& session, std::string_view bytes);

// Replays the recording until the program has written nothing for quiet and done holds on
// the replay; false when timeout passed first.
bool settle(MultiplexerSession& session, const std::function<bool(const VtermScreen&)>& done,
            std::chrono::milliseconds quiet = std::chrono::milliseconds(150),
            std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

// The pane as the multiplexer shows it, in a VtermScreen of its size: tmux's capture-pane -e
// (characters and colours) drawn again, with the cursor that tmux reports; screen's
// hardcopy (characters alone, each as the low byte of its code point, which is what
// hardcopy writes), without a cursor.
struct PaneShot {
    std::vector<std::string> rows;       // code page 437 codes (tmux), or hardcopy bytes (screen)
    std::unique_ptr<VtermScreen> screen; // tmux only: colours and cursor
};
bool capturePane(const MultiplexerSession& session, PaneShot& shot);

// The low byte of the code point that code page 437 code shows as: what screen's hardcopy
// writes for it.
char hardcopyByteOf(std::uint8_t code);

} // namespace testing_support
