/*
 * Gathers arguments and environment for vornMain, whose result becomes the exit status.
 */
#include "bridge/bridge_terminal.h"
#include "bridge/vorn_main.h"

#include <cstdlib>

int main(int argc, char** argv) {
    bridge::BridgeTerminal terminal;
    bridge::openBridgeTerminal(terminal);
    const char* path = std::getenv("PATH");
    // VORN_PLAYER is passed on as null when unset; only PATH gets a default.
    const bridge::BridgeEnvironment environment{std::getenv("VORN_PLAYER"),
                                                path ? path : "/usr/bin:/bin"};
    return bridge::vornMain(std::vector<std::string>(argv + 1, argv + argc), environment, terminal);
}
