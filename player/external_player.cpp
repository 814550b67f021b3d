#include "player/external_player.h"

#include <sys/stat.h>
#include <unistd.h>

namespace player {

namespace {

// Each of these is a Debian package of the same name.
const std::vector<std::vector<std::string>> knownPlayers = {
    {"openmpt123"},
    {"xmp"},
    {"mikmod", "-p", "0"},
};

std::vector<std::string> blankSeparatedWords(std::string_view text) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(" \t", at)) != std::string_view::npos) {
        std::size_t end = text.find_first_of(" \t", at);
        words.emplace_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

} // namespace

std::optional<std::string> findOnPath(std::string_view program, std::string_view pathList) {
    std::size_t at = 0;
    while (at <= pathList.size()) {
        std::size_t end = pathList.find(':', at);
        if (end == std::string_view::npos) end = pathList.size();
        std::string directory(pathList.substr(at, end - at));
        std::string candidate = (directory.empty() ? std::string(".") : directory) + "/";
        candidate += program;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        at = end + 1;
    }
    return std::nullopt;
}

PlayerChoice choosePlayer(const char* vornPlayer, std::string_view pathList) {
    if (vornPlayer != nullptr) {
        PlayerChoice choice{blankSeparatedWords(vornPlayer), true};
        if (!choice.words.empty()) return choice;
    }
    for (const auto& words : knownPlayers)
        if (findOnPath(words.front(), pathList)) return {words, false};
    return {};
}

std::vector<std::string> playerCommand(const PlayerChoice& player, const std::string& hostPath) {
    std::vector<std::string> command = player.words;
    command.push_back(hostPath);
    return command;
}

std::string knownPlayerPackages() {
    std::string list;
    for (std::size_t i = 0; i < knownPlayers.size(); ++i) {
        if (i > 0) list += i + 1 == knownPlayers.size() ? " or " : ", ";
        list += knownPlayers[i].front();
    }
    return list;
}

} // namespace player
