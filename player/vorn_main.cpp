#include "player/vorn_main.h"

#include "console/message_lines.h"
#include "console/program_end.h"
#include "console/text_console.h"
#include "listing/listing_rules.h"
#include "platform/file_system/dos_file_system.h"
#include "platform/file_system/dos_names.h"
#include "platform/terminal/lifeline.h"
#include "player/display_text.h"
#include "player/external_player.h"
#include "player/host_file.h"
#include "player/engine/module_file.h"
#include "player/engine/list_entry.h"
#include "player/engine/play_list.h"
#include "player/engine/resume_point.h"
#include "player/play_song.h"
#include "player/files/player_state.h"
#include "player/files/song_records.h"
#include "player/engine/song.h"
#include "player/engine/device/sound_device.h"
#include "player/engine/device/sound_thread.h"
#include "player/files/wave_target.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>
#include <cstring>
#include <string_view>
#include <sys/stat.h>

namespace player {

namespace {

// As a failure report names the program: exactly 8 characters.
constexpr std::string_view programName = "VORN    ";

// The message, then a key, so that it is read before the loader redraws.
int tellAndWait(console::TextConsole& console, const std::string& message, int status) {
    console::writeMessage(console, "\n" + message + "\n");
    console::awaitKeyAfterMessage(console, "Press any key to return");
    return status;
}

int refuse(console::TextConsole& console, Unplayable why, const UnplayableNames& names) {
    const UnplayableMessage message = unplayableMessage(why, names);
    return tellAndWait(console, message.text, message.status);
}

// The built-in player owns the terminal as a screen while it plays.
int runBuiltInPlayer(console::TextConsole& console, Song& song, const PlayRequest& request,
                     SoundThread& sound) {
    try {
        console::beginScreen(console);
        // What was typed before the screen shows was meant for the list: a second Enter would
        // end the song at once.
        if (!console::detached(console)) console::discardKeys(console);
        const int status = playSong(console, std::move(song), request, sound);
        return console::closeProgram(console, console::ProgramEnd{console::EndKind::normal, status},
                                     programName);
    } catch (...) {
        return console::closeProgram(console, console::programEndOf(std::current_exception()),
                                     programName);
    }
}

// The number after --subsong: 0 when none was given (every subsong plays), nothing when it is
// not a whole number from 1 on.
std::optional<int> subsongNumber(const std::string& text) {
    if (text.empty()) return 0;
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc{} || end != text.data() + text.size() || number < 1) return std::nullopt;
    return number;
}

// The 12 cells of a name as the listing shows it ("SONG.MOD" as "SONG    .MOD"); a name
// that is no DOS name stays as it is.
std::string listingCellsOf(const std::string& name) {
    const std::size_t dot = name.find('.');
    if (name.size() > 12 || dot > 8 || (dot != std::string::npos && name.size() - dot > 4))
        return name;
    return listing::listedCells({name, 0, {}});
}

// Whether a host path is to be played as a play list of its own: a folder, an archive or a
// play list file.
bool collectionPath(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    const std::string name = path.substr(path.rfind('/') + 1);
    return S_ISDIR(info.st_mode) || listing::archiveName(name) || listing::playListName(name);
}

// Several words, when any of them names something of its own: vorn A B C. Not a host name
// typed without quotes ("my song.mod"), nor the loader's 12 cells, which arrive as a name and
// its extension ("mods/SONG" ".MOD").
bool separateWords(const VornRequest& request) {
    const std::vector<std::string>& words = request.words;
    if (words.size() < 2 || hostFileExists(request.module)) return false;
    if (words.size() == 2 && words[1].starts_with('.') && platform::hostPathOf(request.module))
        return false;
    return std::any_of(words.begin(), words.end(), hostFileExists);
}

// The volume and end mode kept in the state file, for a run that starts from them.
struct KeptState {
    std::filesystem::path path; // empty when there is nowhere to keep them
    PlayerState atStart;
    std::string refusal; // a link another user made in its place: nothing is kept through it
};

// A state file that is not to be written is said before the sound starts.
KeptState keptState(console::TextConsole& console, const PlayerEnvironment& environment) {
    KeptState kept{stateFilePath(environment.xdgStateHome, environment.home), {}, {}};
    kept.refusal = stateLinkRefusal(kept.path);
    if (!kept.refusal.empty()) tellAndWait(console, kept.refusal, exitUsage);
    if (!kept.path.empty()) kept.atStart = readPlayerState(kept.path);
    return kept;
}

// The controls a run starts with: the options', and where no option says, the stereo
// separation and the filter that the state remembers.
PlayControls startControls(const VornRequest& request, const PlayerState& state) {
    PlayControls controls = request.controls;
    if (!request.stereoGiven) controls.stereoPercent = state.stereoPercent;
    if (!request.filterGiven) controls.interpolationTaps = state.interpolationTaps;
    return controls;
}

// The stereo separation and filter a song starts with, as the state would keep them.
void takeKeptControls(PlayerState& state, const Song& song) {
    state.stereoPercent = song.controls.stereoPercent;
    state.interpolationTaps = song.controls.interpolationTaps;
}

// How a run that started from runStart keeps the state; nothing is kept through a refused
// link.
StateKeeping keepingOf(const KeptState& kept, const PlayerState& runStart) {
    return {kept.refusal.empty() ? kept.path : std::filesystem::path{}, kept.atStart, runStart};
}

// Only what the user changed is kept (stateToKeep). The exit status: the run's, or the usage
// status when the state could not be kept.
int keepState(const KeptState& kept, PlayerState left, const PlayerState& runStart, int status) {
    left = stateToKeep(keepingOf(kept, runStart), left);
    bool stateKept = kept.refusal.empty();
    if (stateKept && !kept.path.empty() && !(left == kept.atStart))
        stateKept = writePlayerState(kept.path, left) != StateWrite::linkRefused;
    return stateKept || status != 0 ? status : exitUsage;
}

// Where a resumed list starts: at the entry it stopped in, found by its path among those the
// walk finds; a list without it (the song gone) at the entry that came after it.
std::size_t resumedStart(PlayList& list, const ResumePoint& point) {
    for (;;) {
        takeWalked(list);
        for (std::size_t at = 0; at < list.order.size(); ++at)
            if (stoppedIn(point, list.entries[list.order[at]])) return at;
        if (!listGrowing(list)) break;
        waitForWalk(list, std::chrono::milliseconds(50));
    }
    // The listing of a folder holds the song where it was, put back in its place.
    if (list.at < list.order.size() && list.walk == nullptr && point.list.paths.empty())
        return list.at;
    return std::min(point.entry, list.order.size());
}

// A play list as vorn plays it: the list, what it is made from (kept with the state, for a
// later --resume), the things named (for the messages and the WAV file's checks) and where
// a resumed list stopped (nullptr when not resumed).
struct ListToPlay {
    PlayList list;
    ResumeList made;
    std::vector<std::string> paths;
    const ResumePoint* resumed = nullptr;
};

// Everything the paths hold as one play list: played on from one song to the next (unless
// the user's end mode repeats or shuffles), or written into one WAV file end to end. answer
// is what the loader is told afterwards: the name it started vorn on.
int playList(console::TextConsole& console, const VornRequest& request,
             const PlayerEnvironment& environment, ListToPlay toPlay, const std::string& answer,
             int subsong, const KeptState* keptBefore = nullptr) {
    const bool toFile = !request.outputPath.empty();
    std::vector<std::string>& paths = toPlay.paths;
    if (toFile)
        for (const std::string& path : paths)
            if (const std::string refusal = waveTargetRefusal(request.outputPath, path);
                !refusal.empty())
                return tellAndWait(console, refusal, exitUsage);
    const KeptState kept =
        keptBefore ? *keptBefore : toFile ? KeptState{} : keptState(console, environment);
    SoundThread sound;
    if (!toFile) startSound(sound, defaultDeviceName);
    const std::size_t named = paths.size();
    const std::string shownPath = paths.front();
    song_index::IndexFile index = openSongIndex(environment.xdgCacheHome, environment.home);
    PlayList& list = toPlay.list;
    list.index = &index;
    UnplayableMessage refusal;
    std::string skipped;
    std::size_t tried = toPlay.resumed ? resumedStart(list, *toPlay.resumed) : 0;
    std::optional<ListSong> first;
    // A list that comes through a pipe may keep the first song waiting: the keys that leave
    // a song leave the wait too.
    while (!(first = firstSong(list, tried, refusal, skipped)) && listGrowing(list)) {
        waitForWalk(list, std::chrono::milliseconds(50));
        console::waitForKeyTimeoutOrWake(console, 0);
        if (const std::string key = console::pollKey(console);
            key == "\x1b" || key == "q" || key == "Q" || key == "\x03") {
            stopSound(sound);
            return 0;
        }
    }
    if (!first) {
        stopSound(sound);
        platform::answerParent(answer);
        // One thing named that holds one thing (a broken archive, a list of one): its own
        // words; else the last that was passed over.
        if (named == 1 && list.entries.size() <= 1 && !refusal.text.empty())
            return tellAndWait(console, refusal.text, refusal.status);
        UnplayableNames names;
        names.reason = displayDosText(skipped);
        if (list.entries.empty() && named == 1) {
            names.path = displayHostText(shownPath);
            return refuse(console, Unplayable::noModulesInside, names);
        }
        return refuse(console, Unplayable::nothingPlays, names);
    }
    const PlayListEntry& entry = list.entries[list.order[first->at]];
    setPlayControls(first->song, startControls(request, kept.atStart));
    if (subsong != 0 && !playOnlySubsong(first->song, subsong - 1)) {
        stopSound(sound);
        UnplayableNames names;
        names.path = displayHostText(entryPath(entry));
        names.subsong = displayHostText(request.subsong);
        names.subsongs = subsongCount(first->song);
        return refuse(console, Unplayable::noSuchSubsong, names);
    }
    if (toPlay.resumed && stoppedIn(*toPlay.resumed, entry))
        goToResumePoint(first->song, *toPlay.resumed);
    PlayerState state = kept.atStart;
    takeKeptControls(state, first->song);
    if (toFile || state.songEnd == SongEnd::backToList) state.songEnd = SongEnd::playOn;
    state.level = state.level || request.level;
    state.resume.emplace();
    state.resume->list = toPlay.made;
    const PlayerState runStart = state;
    Song song = std::move(first->song);
    setGain(song, state.gainMillibel);
    PlayRequest play{shownName(entry), entryPath(entry), request.outputPath, &list, &state,
                     std::move(first->skipped), indexNotice(index)};
    const StateKeeping keeping = keepingOf(kept, runStart);
    if (!toFile) play.keeping = &keeping;
    play.index = &index;
    const int status = runBuiltInPlayer(console, song, play, sound);
    platform::answerParent(answer);
    return toFile ? status : keepState(kept, state, runStart, status);
}

// The things named, as one list.
int playCollection(console::TextConsole& console, const VornRequest& request,
                   const PlayerEnvironment& environment, std::vector<std::string> paths,
                   const std::string& answer, int subsong) {
    ResumeList made;
    for (const std::string& path : paths)
        made.paths.push_back(resumePath(path));
    PlayList list = collectionPlayList(paths);
    return playList(console, request, environment,
                    {std::move(list), std::move(made), std::move(paths)}, answer, subsong);
}

// The list the state says the last run stopped in, from where it stopped.
int resumeList(console::TextConsole& console, const VornRequest& request,
               const PlayerEnvironment& environment) {
    const KeptState kept = keptState(console, environment);
    if (!kept.atStart.resume)
        return tellAndWait(console,
                           "vorn: there is nothing to resume: no play list was stopped since the "
                           "state was kept" +
                               (kept.path.empty() ? std::string(" (no HOME to keep it in)")
                                                  : " in " + displayHostText(kept.path.string())) +
                               ".",
                           exitBadFile);
    const ResumePoint& point = *kept.atStart.resume;
    const ResumeList& made = point.list;
    if (!made.paths.empty())
        return playList(console, request, environment,
                        {collectionPlayList(made.paths), made, made.paths, &point}, {}, 0, &kept);
    const std::string name = point.song.substr(point.song.rfind('/') + 1);
    const PlayListEntry started{listingCellsOf(platform::codePageName(name)), point.song};
    PlayList list = folderPlayList(made.folder, listing::ListingChoice{made.allModules}, started);
    return playList(console, request, environment, {std::move(list), made, {made.folder}, &point},
                    {}, 0, &kept);
}

} // namespace

int vornMain(const VornRequest& request, const PlayerEnvironment& environment,
             console::TextConsole& console) {
    if (request.resume) return resumeList(console, request, environment);
    const std::string& joined = request.module;
    UnplayableNames names;
    names.subsong = displayHostText(request.subsong);
    const std::optional<int> subsong = subsongNumber(request.subsong);
    if (!subsong) return refuse(console, Unplayable::subsongNotANumber, names);
    if (joined.find_first_not_of(' ') == std::string::npos)
        return refuse(console, Unplayable::noModuleGiven, names);

    if (separateWords(request))
        return playCollection(console, request, environment, request.words, {}, *subsong);
    const ModuleArgument argument = splitArgument(joined);
    names.argument = displayDosText(joined);
    names.directory = displayDosText(argument.directory);
    names.name = displayDosText(argument.name);
    if (argument.name.empty()) {
        if (const auto folder = platform::hostDirectoryOf(argument.directory))
            return playCollection(console, request, environment, {*folder}, {}, *subsong);
        return refuse(console, Unplayable::folderNotFound, names);
    }
    const HostFile host = findHostFile(joined, environment.checkedFile);
    if (!host.directoryFound) return refuse(console, Unplayable::folderNotFound, names);
    names.hostDirectory = displayHostText(host.hostDirectory);
    if (!host.found) return refuse(console, Unplayable::fileNotFound, names);
    // Started by the loader on a folder, an archive or a play list, vorn tells it that
    // entry's name afterwards, so that its highlight goes back there.
    const std::string listedName =
        host.literal ? platform::codePageName(host.hostPath.substr(host.hostPath.rfind('/') + 1))
                     : argument.name;
    if (collectionPath(host.hostPath))
        return playCollection(console, request, environment, {host.hostPath},
                              listingCellsOf(listedName), *subsong);

    names.path = displayHostText(host.hostPath);
    const ModuleFile file = readModuleFile(host.hostPath);
    Unplayable why{};
    if (unreadable(file, why)) {
        if (file.error != 0) names.reason = std::strerror(file.error);
        return refuse(console, why, names);
    }
    const bool toFile = !request.outputPath.empty();
    if (toFile)
        if (const std::string refusal = waveTargetRefusal(request.outputPath, host.hostPath);
            !refusal.empty())
            return tellAndWait(console, refusal, exitUsage);
    const std::vector<std::string> externalPlayer = externalPlayerWords(environment.vornPlayer);
    const bool external = !externalPlayer.empty() && !toFile;
    const KeptState kept = external || toFile ? KeptState{} : keptState(console, environment);
    // The decoder's first module takes most of the start; the device opens meanwhile.
    SoundThread sound;
    if (!external && !toFile) startSound(sound, defaultDeviceName);
    SongLoad load = loadSong(file.bytes);
    if (!load.song.module) {
        stopSound(sound); // not held while the message waits for a key
        names.reason = displayHostText(load.why);
        return refuse(console, Unplayable::notAModule, names);
    }
    song_index::IndexFile index = openSongIndex(environment.xdgCacheHome, environment.home);
    recordSong(index, host.hostPath, file.stamp, load.song);
    setPlayControls(load.song, startControls(request, kept.atStart));
    if (*subsong != 0 && !playOnlySubsong(load.song, *subsong - 1)) {
        stopSound(sound);
        names.subsongs = subsongCount(load.song);
        return refuse(console, Unplayable::noSuchSubsong, names);
    }
    if (external) {
        const ExternalPlayerEnd end =
            runExternalPlayer(console, externalPlayer, host.hostPath, environment.vornPlayer);
        return end.message.empty() ? end.status : tellAndWait(console, end.message, end.status);
    }
    const PlayListEntry started{listingCellsOf(listedName), host.hostPath};
    PlayRequest play{shownName(started), host.hostPath, request.outputPath, nullptr, nullptr, {},
                     indexNotice(index)};
    play.index = &index;
    PlayerState state = kept.atStart;
    state.level = state.level || request.level;
    if (toFile) {
        play.state = &state;
        return runBuiltInPlayer(console, load.song, play, sound);
    }
    // Started by the loader, vorn goes through the listing it showed; by hand on one file,
    // through that file's folder as the loader's listing of every module file shows it.
    const listing::ListingChoice choice{request.allModules || !platform::answerPipeInherited()};
    const std::string modPath = host.literal ? host.hostDirectory + "/" : argument.directory;
    PlayList list = folderPlayList(modPath, choice, started);
    takeKeptControls(state, load.song);
    const PlayerState runStart = state;
    state.resume.emplace();
    state.resume->list = {{}, resumePath(host.hostDirectory) + "/", choice.allModules};
    setGain(load.song, state.gainMillibel);
    list.index = &index;
    play.playList = &list;
    play.state = &state;
    const StateKeeping keeping = keepingOf(kept, runStart);
    play.keeping = &keeping;
    const int status = runBuiltInPlayer(console, load.song, play, sound);
    // The loader opens the page of the last song played (of its listing: a file the desktop
    // opened is not on it).
    const std::size_t last = list.order[list.at];
    platform::answerParent(list.entries[ownEntryNear(list, last).value_or(last)].listingName);
    return keepState(kept, state, runStart, status);
}

} // namespace player
