#include "player/files/player_state.h"

#include "platform/file_system/whole_file.h"
#include "player/display_text.h"
#include "player/engine/song.h"

#include <array>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>

namespace player {

namespace {

constexpr std::string_view gainKey = "volume_millibel";
constexpr std::string_view songEndKey = "song_end";
constexpr std::string_view levelKey = "level"; // "on" or "off"
// The file is small; a larger one is not the state file.
constexpr std::streamsize readLimit = 4096;

struct SongEndWord {
    SongEnd songEnd;
    std::string_view word; // in the file
    std::string_view name; // on the screen
};

constexpr std::array<SongEndWord, 5> songEndWords = {{
    {SongEnd::backToList, "back_to_list", "Back to the list"},
    {SongEnd::playOn, "play_on", "Play on"},
    {SongEnd::repeat, "repeat", "Repeat"},
    {SongEnd::shuffle, "shuffle", "Shuffle"},
    {SongEnd::repeatList, "repeat_list", "Repeat the list"},
}};

const SongEndWord& wordsOf(SongEnd songEnd) {
    for (const SongEndWord& words : songEndWords)
        if (words.songEnd == songEnd) return words;
    return songEndWords.front();
}

void takeLine(PlayerState& state, std::string_view line) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    if (key == gainKey) {
        int gain = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), gain);
        // A volume outside the keys' range was not written by vorn.
        if (error == std::errc{} && end == value.data() + value.size() && gain >= lowestGainMillibel &&
            gain <= highestGainMillibel)
            state.gainMillibel = gain;
    } else if (key == songEndKey) {
        for (const SongEndWord& words : songEndWords)
            if (value == words.word) state.songEnd = words.songEnd;
    } else if (key == levelKey && (value == "on" || value == "off")) {
        state.level = value == "on";
    }
}

} // namespace

std::filesystem::path stateFilePath(const char* xdgStateHome, const char* home) {
    if (xdgStateHome && xdgStateHome[0] == '/')
        return std::filesystem::path(xdgStateHome) / "vorn" / "state";
    if (home && home[0] == '/')
        return std::filesystem::path(home) / ".local" / "state" / "vorn" / "state";
    return {};
}

PlayerState readPlayerState(const std::filesystem::path& path) {
    PlayerState state;
    // Only a file: opening a pipe put in its place would wait for a writer.
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return state;
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<std::size_t>(readLimit), '\0');
    in.read(text.data(), readLimit);
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (!in.eof()) return state; // unreadable, or too large to be ours
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        takeLine(state, line);
    return state;
}

StateWrite writePlayerState(const std::filesystem::path& path, const PlayerState& state) {
    if (path.empty()) return StateWrite::failed;
    if (platform::writeTargetOf(path.string()).linkRefused) return StateWrite::linkRefused;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return StateWrite::failed;
    const std::string content = std::string(gainKey) + "=" + std::to_string(state.gainMillibel) +
                                "\n" + std::string(songEndKey) + "=" +
                                std::string(wordsOf(state.songEnd).word) + "\n" +
                                std::string(levelKey) + "=" + (state.level ? "on" : "off") + "\n";
    return platform::writeWholeFile(path.string(), content) == 0 ? StateWrite::written
                                                                 : StateWrite::failed;
}

std::string stateLinkRefusal(const std::filesystem::path& path) {
    if (path.empty() || !platform::writeTargetOf(path.string()).linkRefused) return "";
    return "vorn: the state file " + displayHostText(path.string()) +
           " is a link another user made in a shared folder; vorn does not write through it, so "
           "the volume and the song end are not kept.\n"
           "What to do: remove the link, or set XDG_STATE_HOME to a folder of your own.\n";
}

SongEnd nextSongEnd(SongEnd songEnd) {
    for (std::size_t i = 0; i < songEndWords.size(); ++i)
        if (songEndWords[i].songEnd == songEnd)
            return songEndWords[(i + 1) % songEndWords.size()].songEnd;
    return SongEnd::backToList;
}

std::string songEndName(SongEnd songEnd) {
    return std::string(wordsOf(songEnd).name);
}

} // namespace player
