#pragma once
// A session bus of a test's own: dbus-daemon in a pseudo-terminal, its address as it prints
// it, killed with the test (or earlier, to take the bus away from under a program).

#include "tests/support/pty_session.h"

#include <optional>
#include <string>
#include <string_view>

namespace testing_support {

// The program's output until it holds text; false after timeout.
inline bool outputHolds(PtySession& session, std::string_view text,
                        std::chrono::milliseconds timeout = defaultTimeout) {
    return session.output.find(text) != std::string::npos ||
           pumpUntil(
               session, [&](const auto&) { return session.output.find(text) != std::string::npos; },
               timeout);
}

struct PrivateBus {
    std::optional<PtySession> daemon;
    std::string address; // empty when the daemon did not start

    PrivateBus() {
        daemon.emplace(PtyProgram{"/usr/bin/dbus-daemon",
                                  {"--session", "--nofork", "--print-address=1"}, {}, {}, 25, 200});
        if (!outputHolds(*daemon, "\n")) return;
        address = daemon->output.substr(0, daemon->output.find_first_of("\r\n"));
    }
};

} // namespace testing_support
