#include "player/view/session_keys.h"

#include "console/text_console.h"
#include "platform/terminal/scan_codes.h"
#include "player/engine/session_play_list.h"
#include "player/engine/sound_thread.h"

namespace player {

namespace {

constexpr int seekSecondsStep = 5;
constexpr int gainStep = 100; // millibel

// A jump in the song: what the device still holds belongs to the old place.
void jumped(PlaySession& session) {
    if (!session.silent) silenceSound(session.sound);
    session.framesHanded = 0;
    restartSilentClock(session);
}

// < and > for the subsongs, 1-9 and 0 switching channels 1-10 off and on, * every channel
// on again: true when the key was one of them.
bool takeSongKey(PlaySession& session, const std::string& key) {
    Song& song = session.song;
    if (key == "<" || key == ">") {
        goToSubsong(song, currentSubsong(song) + (key == "<" ? -1 : 1));
        jumped(session);
    } else if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') {
        toggleChannelMute(song, key[0] == '0' ? 9 : key[0] - '1');
    } else if (key == "*") {
        unmuteAllChannels(song);
    } else {
        return false;
    }
    return true;
}

// N and P go through the list, M changes the end mode; true when the key was one of them.
bool handlePlayListKey(PlaySession& session, const std::string& key) {
    if (session.list == nullptr || key.size() != 1) return false;
    const char letter = static_cast<char>(key[0] & ~0x20);
    if (letter == 'N' || letter == 'P') {
        if (goToListSong(session, letter == 'N' ? 1 : -1)) jumped(session);
        return true;
    }
    if (letter == 'M') {
        session.songEnd = nextSongEnd(session.songEnd);
        session.view.songEnd = session.songEnd;
        orderFor(*session.list, session.songEnd);
        session.upcoming.reset();
        session.upcomingWanted = true;
        return true;
    }
    return false;
}

KeyAction handleKey(PlaySession& session, const std::string& key) {
    Song& song = session.song;
    // Ctrl+C too: in raw mode it is only a key, and the one a user tries first to stop.
    if (key == "\x1b" || key == "\r" || key == "q" || key == "Q" || key == "\x03")
        return KeyAction::leave;
    // What the text rows show is not the song: it changes while a WAV file is written too.
    if (takeTextRowsKey(session.textRows, song.info, key, textRowCount)) return KeyAction::none;
    // A WAV file holds the song as it is: a seek or a gain change would cut it up.
    if (!session.view.outputPath.empty()) return KeyAction::none;
    if (takeSongKey(session, key)) return KeyAction::none;
    if (handlePlayListKey(session, key)) return KeyAction::none;
    if (key == " ") {
        session.paused = !session.paused;
        jumped(session);
    } else if (key == "+" || key == "=") {
        setGain(song, song.gainMillibel + gainStep);
    } else if (key == "-" || key == "_") {
        setGain(song, song.gainMillibel - gainStep);
    } else if (key.size() == 2 && key[0] == '\0') {
        const double now = songPosition(song).seconds;
        switch (static_cast<std::uint8_t>(key[1])) {
        case platform::scanLeft:
            seekSeconds(song, now - seekSecondsStep);
            break;
        case platform::scanRight:
            seekSeconds(song, now + seekSecondsStep);
            break;
        case platform::scanUp:
            seekOrders(song, 1);
            break;
        case platform::scanDown:
            seekOrders(song, -1);
            break;
        case platform::scanHome:
            seekSeconds(song, 0);
            break;
        default:
            return KeyAction::none;
        }
        jumped(session);
    }
    return KeyAction::none;
}

} // namespace

KeyAction takeKeys(console::TextConsole& console, PlaySession& session, bool& took) {
    took = false;
    for (std::string key = console::pollKey(console); !key.empty(); key = console::pollKey(console)) {
        took = true;
        if (handleKey(session, key) == KeyAction::leave) return KeyAction::leave;
    }
    return KeyAction::none;
}

} // namespace player
