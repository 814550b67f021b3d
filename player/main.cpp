#include "options/program_texts.h"
#include "player/player_terminal.h"
#include "player/vorn_main.h"

#include <cstdlib>

int main(int argc, char** argv) {
    options::answerCommandLine(options::vornOptions, argc, argv); // --help, --version
    player::PlayerTerminal terminal;
    player::openPlayerTerminal(terminal);
    const player::PlayerEnvironment environment{std::getenv("VORN_PLAYER")};
    return player::vornMain(std::vector<std::string>(argv + 1, argv + argc), environment, terminal);
}
