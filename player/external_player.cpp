#include "player/external_player.h"

#include <filesystem>

namespace player {

std::vector<std::string> externalPlayerWords(const char* vornPlayer) {
    std::vector<std::string> words;
    if (vornPlayer == nullptr) return words;
    const std::string_view text = vornPlayer;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(" \t", at)) != std::string_view::npos) {
        const std::size_t end = text.find_first_of(" \t", at);
        words.emplace_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

std::vector<std::string> playerCommand(const std::vector<std::string>& words,
                                       const std::string& hostPath) {
    std::vector<std::string> command = words;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(hostPath, error);
    command.push_back(error ? hostPath : absolute.string());
    return command;
}

} // namespace player
