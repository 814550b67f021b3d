#include "player/vorn_main.h"

#include "console/message_lines.h"
#include "console/program_end.h"
#include "console/text_console.h"
#include "platform/file_system/dos_names.h"
#include "platform/terminal/lifeline.h"
#include "player/display_text.h"
#include "player/external_player.h"
#include "player/host_file.h"
#include "player/engine/module_file.h"
#include "player/engine/play_list.h"
#include "player/play_song.h"
#include "player/files/player_state.h"
#include "player/files/song_records.h"
#include "player/engine/song.h"
#include "player/engine/sound_device.h"
#include "player/engine/sound_thread.h"
#include "player/files/wave_target.h"

#include <cerrno>
#include <charconv>
#include <optional>
#include <cstring>
#include <string_view>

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
        const int status = playSong(console, song, request, sound);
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

} // namespace

int vornMain(const VornRequest& request, const PlayerEnvironment& environment,
             console::TextConsole& console) {
    const std::string& joined = request.module;
    UnplayableNames names;
    names.subsong = displayHostText(request.subsong);
    const std::optional<int> subsong = subsongNumber(request.subsong);
    if (!subsong) return refuse(console, Unplayable::subsongNotANumber, names);
    if (joined.find_first_not_of(' ') == std::string::npos)
        return refuse(console, Unplayable::noModuleGiven, names);

    const ModuleArgument argument = splitArgument(joined);
    names.argument = displayDosText(joined);
    names.directory = displayDosText(argument.directory);
    names.name = displayDosText(argument.name);
    if (argument.name.empty()) return refuse(console, Unplayable::noNameAfterFolder, names);
    const HostFile host = findHostFile(joined, environment.checkedFile);
    if (!host.directoryFound) return refuse(console, Unplayable::folderNotFound, names);
    names.hostDirectory = displayHostText(host.hostDirectory);
    if (!host.found) return refuse(console, Unplayable::fileNotFound, names);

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
    // A state file that is not to be written is said before the sound starts.
    const std::string stateRefusal =
        external || toFile
            ? ""
            : stateLinkRefusal(stateFilePath(environment.xdgStateHome, environment.home));
    if (!stateRefusal.empty()) tellAndWait(console, stateRefusal, exitUsage);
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
    // A host name typed by hand is UTF-8, where the listing's cells are code page 437.
    const std::string listingName =
        host.literal ? platform::codePageName(host.hostPath.substr(host.hostPath.rfind('/') + 1))
                     : argument.name;
    PlayRequest play{listingName, host.hostPath, request.outputPath, nullptr, nullptr,
                     indexNotice(index)};
    if (toFile) return runBuiltInPlayer(console, load.song, play, sound);
    // Started by the loader, vorn goes through the listing it showed; by hand on one file,
    // through that file's folder as the loader's listing of every module file shows it.
    const listing::ListingChoice choice{request.allModules || !platform::answerPipeInherited()};
    const std::string modPath = host.literal ? host.hostDirectory + "/" : argument.directory;
    PlayList list = folderPlayList(modPath, choice, {listingCellsOf(listingName), host.hostPath});
    const std::filesystem::path statePath =
        stateFilePath(environment.xdgStateHome, environment.home);
    const PlayerState startState = statePath.empty() ? PlayerState{} : readPlayerState(statePath);
    PlayerState state = startState;
    setGain(load.song, state.gainMillibel);
    list.index = &index;
    play.playList = &list;
    play.state = &state;
    const int status = runBuiltInPlayer(console, load.song, play, sound);
    // The loader opens the page of the last song played.
    platform::answerParent(list.entries[list.order[list.at]].listingName);
    bool stateKept = stateRefusal.empty();
    if (stateKept && !statePath.empty() && !(state == startState))
        stateKept = writePlayerState(statePath, state) != StateWrite::linkRefused;
    return stateKept || status != 0 ? status : exitUsage;
}

} // namespace player
