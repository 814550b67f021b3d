#include "player/files/player_state.h"

#include "player/engine/song.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string_view>
#include <unistd.h>

namespace player {

namespace {

constexpr std::string_view gainKey = "volume_millibel";
constexpr std::string_view songEndKey = "song_end";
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
    }
}

struct Descriptor {
    int fd = -1;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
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

bool writePlayerState(const std::filesystem::path& path, const PlayerState& state) {
    if (path.empty()) return false;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return false;
    const std::string content = std::string(gainKey) + "=" + std::to_string(state.gainMillibel) +
                                "\n" + std::string(songEndKey) + "=" +
                                std::string(wordsOf(state.songEnd).word) + "\n";
    const std::string newPath = path.string() + "." + std::to_string(::getpid()) + ".new";
    bool written = false;
    {
        Descriptor file(::open(newPath.c_str(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW,
                               0666));
        written = file.fd >= 0 && writeAll(file.fd, content) && ::fsync(file.fd) == 0;
        if (file.fd >= 0 && ::close(file.fd) != 0) written = false;
        file.fd = -1;
    }
    if (written && ::rename(newPath.c_str(), path.c_str()) == 0) {
        // The rename itself survives a crash once the folder is synced; the state is in
        // place either way.
        const Descriptor folder(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        [[maybe_unused]] const int synced = folder.fd >= 0 ? ::fsync(folder.fd) : 0;
        return true;
    }
    ::unlink(newPath.c_str());
    return false;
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
