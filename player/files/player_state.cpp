/*
 * Turns the player's remembered settings into lines of key=value text and back, and decides which
 * of a run's settings are kept. Reading goes from readPlayerState through takeLine to
 * takeResumeLine and starts from a default PlayerState, so a line that is not understood costs
 * only its own setting. Writing goes from writePlayerState to playerStateText, which has to use
 * the same keys and stay under the same size limit, or the next run could not read the result. One
 * table of song end modes serves the file, the screen and the order in which the modes follow each
 * other.
 */
#include "player/files/player_state.h"

#include "platform/file_system/whole_file.h"
#include "player/display_text.h"
#include "player/engine/song.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>

namespace player {

namespace {

constexpr std::string_view gainKey = "volume_millibel";
constexpr std::string_view songEndKey = "song_end";
constexpr std::string_view levelKey = "level"; // "on" or "off"
constexpr std::string_view stereoKey = "stereo_separation";
constexpr std::string_view tapsKey = "interpolation_taps";
// The resume point: one resume_path line a thing named, or the folder of a listing.
constexpr std::string_view pathKey = "resume_path";
constexpr std::string_view folderKey = "resume_folder";
constexpr std::string_view allKey = "resume_all";
constexpr std::string_view entryKey = "resume_entry";
constexpr std::string_view songKey = "resume_song";
constexpr std::string_view subsongKey = "resume_subsong";
constexpr std::string_view secondsKey = "resume_seconds";
// The file is small, but for the paths of a long list; a larger one is not the state file.
constexpr std::streamsize readLimit = 1 << 20;

// One end mode with its two spellings. The word is matched exactly on reading, so changing it
// makes state files written earlier lose their end mode; the name only goes out through
// songEndName.
struct SongEndWord {
    SongEnd songEnd;
    std::string_view word; // in the file
    std::string_view name; // on the screen
};

// The order of the rows is the order nextSongEnd steps through, and the first row is the fallback
// of wordsOf. A mode added to SongEnd without a row here would be written as back_to_list.
constexpr std::array<SongEndWord, 6> songEndWords = {{
    {SongEnd::backToList, "back_to_list", "Back to the list"},
    {SongEnd::playOn, "play_on", "Play on"},
    {SongEnd::repeat, "repeat", "Repeat"},
    {SongEnd::shuffle, "shuffle", "Shuffle"},
    {SongEnd::repeatList, "repeat_list", "Repeat the list"},
    // Shorter than "repeat the list shuffled": with the longest volume and level at its left,
    // the state row of 80 columns keeps a gap between them.
    {SongEnd::repeatListShuffled, "repeat_list_shuffled", "Repeat list shuffled"},
}};

const SongEndWord& wordsOf(SongEnd songEnd) {
    for (const SongEndWord& words : songEndWords)
        if (words.songEnd == songEnd) return words;
    return songEndWords.front();
}

// True only when the whole value is one number that fits the type: "12" passes, while "", "12 dB"
// and "+12" do not.
template <typename Number> bool numberOf(std::string_view value, Number& number) {
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    return error == std::errc{} && end == value.data() + value.size();
}

// A line of the resume point; false for a key of something else.
bool takeResumeLine(PlayerState& state, std::string_view key, std::string_view value) {
    const bool resumeKey = key == pathKey || key == folderKey || key == allKey ||
                           key == entryKey || key == songKey || key == subsongKey ||
                           key == secondsKey;
    if (!resumeKey) return false;
    // Any resume key creates the point, even if its value is then refused; readPlayerState drops a
    // point that is still incomplete after the last line.
    if (!state.resume) state.resume.emplace();
    ResumePoint& resume = *state.resume;
    // A relative path would depend on the folder the next run starts in, so it is skipped. Each
    // resume_path line adds to the list in file order; for the other keys a later line replaces an
    // earlier one.
    if (key == pathKey && value.starts_with('/')) resume.list.paths.emplace_back(value);
    if (key == folderKey && value.starts_with('/')) resume.list.folder = value;
    if (key == allKey) resume.list.allModules = value == "1";
    // The type is unsigned, so "-1" does not parse and the entry stays as it was.
    if (key == entryKey) numberOf(value, resume.entry);
    if (key == songKey) resume.song = value;
    // -1 is the lowest value with a meaning, so -5 becomes -1. No upper limit is checked, since
    // the song is not loaded here.
    if (key == subsongKey && numberOf(value, resume.subsong) && resume.subsong < -1)
        resume.subsong = -1;
    // Written as a negated >= so that "nan", which from_chars accepts, also becomes 0; a plain < 0
    // would let it through.
    if (key == secondsKey && numberOf(value, resume.seconds) && !(resume.seconds >= 0))
        resume.seconds = 0;
    return true;
}

void takeLine(PlayerState& state, std::string_view line) {
    // Only the first equals sign splits the line, so a path may contain more of them:
    // "resume_path=/a=b" gives "/a=b".
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    if (takeResumeLine(state, key, value)) return;
    if (key == gainKey) {
        int gain = 0;
        // A volume outside the keys' range was not written by vorn.
        if (numberOf(value, gain) && gain >= lowestGainMillibel && gain <= highestGainMillibel)
            state.gainMillibel = gain;
    } else if (key == stereoKey) {
        // Parsed into a local first, so that a number out of range, such as 250, leaves the
        // state's own value alone.
        int percent = 0;
        if (numberOf(value, percent) && percent >= 0 && percent <= 200) state.stereoPercent = percent;
    } else if (key == tapsKey) {
        int taps = 0;
        if (numberOf(value, taps) && (taps == 1 || taps == 2 || taps == 4 || taps == 8))
            state.interpolationTaps = taps;
    } else if (key == songEndKey) {
        for (const SongEndWord& words : songEndWords)
            if (value == words.word) state.songEnd = words.songEnd;
    } else if (key == levelKey && (value == "on" || value == "off")) {
        state.level = value == "on";
    }
}

} // namespace

std::filesystem::path stateFilePath(const char* xdgStateHome, const char* home) {
    // Looking at the first character also passes over a variable that is set but empty, whose
    // first character is the ending NUL.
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
    // Cut to the bytes really read, or the rest of the zero-filled buffer would be taken as part
    // of the text.
    text.resize(static_cast<std::size_t>(in.gcount()));
    // The end is only met when the file is shorter than the buffer. A file of exactly readLimit
    // bytes fills it without reaching the end and gives the defaults, as does one that did not
    // open.
    if (!in.eof()) return state; // unreadable, or too large to be ours
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        takeLine(state, line);
    // A resume point says which list it is and where in it, or there is none.
    if (state.resume && ((state.resume->list.paths.empty() == state.resume->list.folder.empty()) ||
                         state.resume->song.empty()))
        state.resume.reset();
    return state;
}

StateWrite writePlayerState(const std::filesystem::path& path, const PlayerState& state) {
    if (path.empty()) return StateWrite::failed;
    // Asked before any folder is made, so that a refused link changes nothing on disk and the
    // caller can tell it from a plain failure.
    if (platform::writeTargetOf(path.string()).linkRefused) return StateWrite::linkRefused;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return StateWrite::failed;
    return platform::writeWholeFile(path.string(), playerStateText(state)) == 0
               ? StateWrite::written
               : StateWrite::failed;
}

// The settings come first and are written in every case; the resume point is built apart and added
// only if it can be read back.
std::string playerStateText(const PlayerState& state) {
    const auto line = [](std::string_view key, std::string_view value) {
        return std::string(key) + "=" + std::string(value) + "\n";
    };
    std::string text = line(gainKey, std::to_string(state.gainMillibel)) +
                       line(songEndKey, wordsOf(state.songEnd).word) +
                       line(levelKey, state.level ? "on" : "off") +
                       line(stereoKey, std::to_string(state.stereoPercent)) +
                       line(tapsKey, std::to_string(state.interpolationTaps));
    if (!state.resume) return text;
    const ResumePoint& resume = *state.resume;
    std::string point;
    for (const std::string& path : resume.list.paths)
        point += line(pathKey, path);
    if (!resume.list.folder.empty()) {
        point += line(folderKey, resume.list.folder);
        point += line(allKey, resume.list.allModules ? "1" : "0");
    }
    char seconds[32];
    // Six decimals keep the time to the microsecond: 12.3456789 is written as 12.345679.
    std::snprintf(seconds, sizeof seconds, "%.6f", resume.seconds);
    point += line(entryKey, std::to_string(resume.entry)) + line(songKey, resume.song) +
             line(subsongKey, std::to_string(resume.subsong)) + line(secondsKey, seconds);
    // A name with a line break would read back as other lines; a list too long to read back
    // is not kept either.
    const std::size_t lines = static_cast<std::size_t>(std::count(point.begin(), point.end(), '\n'));
    // One line for each path, two for a folder (resume_folder and resume_all) and four for entry,
    // song, subsong and seconds. Three paths give 3 + 0 + 4 = 7; a line break inside one of them
    // makes 8, and the point is left out. A new resume line has to be counted here too, or no
    // point would be saved.
    const std::size_t expected = resume.list.paths.size() + (resume.list.folder.empty() ? 0 : 2) + 4;
    if (lines == expected && text.size() + point.size() < static_cast<std::size_t>(readLimit))
        text += point;
    return text;
}

// Each setting is compared with its value at the run's start; if equal, the value read from the
// file goes back in. With play_on in the file and a run begun on repeat, leaving on repeat keeps
// play_on, while leaving on shuffle keeps shuffle. Volume and resume point are taken from left as
// they are.
PlayerState stateToKeep(const StateKeeping& keeping, PlayerState left) {
    if (left.songEnd == keeping.runStart.songEnd) left.songEnd = keeping.atStart.songEnd;
    if (left.level == keeping.runStart.level) left.level = keeping.atStart.level; // --level: one run
    if (left.stereoPercent == keeping.runStart.stereoPercent)
        left.stereoPercent = keeping.atStart.stereoPercent;
    if (left.interpolationTaps == keeping.runStart.interpolationTaps)
        left.interpolationTaps = keeping.atStart.interpolationTaps;
    return left;
}

std::string stateLinkRefusal(const std::filesystem::path& path) {
    // The same test as in writePlayerState, so the message appears for just the links that it
    // refuses.
    if (path.empty() || !platform::writeTargetOf(path.string()).linkRefused) return "";
    return "vorn: the state file " + displayHostText(path.string()) +
           " is a link another user made in a shared folder; vorn does not write through it, so "
           "the volume and the song end are not kept.\n"
           "What to do: remove the link, or set XDG_STATE_HOME to a folder of your own.\n";
}

bool playsShuffled(SongEnd songEnd) {
    return songEnd == SongEnd::shuffle || songEnd == SongEnd::repeatListShuffled;
}

// Repeating a single song does not count: SongEnd::repeat is false here.
bool repeatsTheList(SongEnd songEnd) {
    return songEnd == SongEnd::repeatList || songEnd == SongEnd::repeatListShuffled;
}

SongEnd nextSongEnd(SongEnd songEnd) {
    // The remainder leads from the last row to the first: index 5 gives 6 % 6 = 0, back to the
    // list.
    for (std::size_t i = 0; i < songEndWords.size(); ++i)
        if (songEndWords[i].songEnd == songEnd)
            return songEndWords[(i + 1) % songEndWords.size()].songEnd;
    return SongEnd::backToList;
}

std::string songEndName(SongEnd songEnd) {
    return std::string(wordsOf(songEnd).name);
}

} // namespace player
