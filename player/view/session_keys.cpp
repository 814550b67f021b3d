#include "player/view/session_keys.h"

#include "console/text_console.h"
#include "platform/terminal/scan_codes.h"

#include <optional>

namespace player {

namespace {

constexpr int seekSecondsStep = 5;
constexpr int gainStep = 100; // millibel

// What a key asks of the song, if anything.
std::optional<EngineCommand> commandOf(const std::string& key) {
    if (key == "<" || key == ">")
        return EngineCommand{CommandKind::stepSubsong, key == "<" ? -1 : 1};
    // 1-9 and 0 switch channels 1-10 off and on, * every channel on again.
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9')
        return EngineCommand{CommandKind::toggleMute, key[0] == '0' ? 9 : key[0] - '1'};
    if (key == "*") return EngineCommand{CommandKind::unmuteAll};
    if (key == " ") return EngineCommand{CommandKind::togglePause};
    if (key == "+" || key == "=") return EngineCommand{CommandKind::stepGain, gainStep};
    if (key == "-" || key == "_") return EngineCommand{CommandKind::stepGain, -gainStep};
    if (key.size() == 1) {
        // N and P go through the list, M changes the end mode.
        const char letter = static_cast<char>(key[0] & ~0x20);
        if (letter == 'N' || letter == 'P')
            return EngineCommand{CommandKind::stepListSong, letter == 'N' ? 1 : -1};
        if (letter == 'M') return EngineCommand{CommandKind::nextSongEnd};
        if (letter == 'L') return EngineCommand{CommandKind::toggleLevel};
        return std::nullopt;
    }
    if (key.size() != 2 || key[0] != '\0') return std::nullopt;
    switch (static_cast<std::uint8_t>(key[1])) {
    case platform::scanLeft:
        return EngineCommand{CommandKind::seekSeconds, -seekSecondsStep};
    case platform::scanRight:
        return EngineCommand{CommandKind::seekSeconds, seekSecondsStep};
    case platform::scanUp:
        return EngineCommand{CommandKind::seekOrders, 1};
    case platform::scanDown:
        return EngineCommand{CommandKind::seekOrders, -1};
    case platform::scanHome:
        return EngineCommand{CommandKind::seekToStart};
    default:
        return std::nullopt;
    }
}

// Ctrl+C too: in raw mode it is only a key, and the one a user tries first to stop.
bool leaves(const std::string& key) {
    return key == "\x1b" || key == "\r" || key == "q" || key == "Q" || key == "\x03";
}

} // namespace

KeysTaken takeKeys(console::TextConsole& console, SessionView& session, CommandQueue* commands) {
    KeysTaken taken;
    for (std::string key = console::pollKey(console); !key.empty(); key = console::pollKey(console)) {
        taken.any = true;
        // While the list is shown its keys are its own (Up and Down, Home, Enter, a search);
        // / shows it for a search from any rows.
        if (key == "/" && session.listed) session.textRows.pane = RowsPane::list;
        if (session.textRows.pane == RowsPane::list && key != "\x03") {
            const ListKeyTaken list = takeListKey(session.list, key, listRowCount);
            if (list.play && commands)
                pushCommand(*commands, {CommandKind::playEntry, static_cast<int>(*list.play)});
            if (list.taken) continue;
        }
        if (leaves(key)) {
            taken.leave = true;
            return taken;
        }
        // What the text rows show is not the song: it changes while a WAV file is written too.
        if (session.song.info &&
            takeTextRowsKey(session.textRows, *session.song.info, key, textRowCount,
                            session.listed))
            continue;
        // A WAV file holds the song as it is: a seek or a gain change would cut it up.
        if (commands == nullptr) continue;
        if (const std::optional<EngineCommand> command = commandOf(key))
            pushCommand(*commands, *command);
    }
    return taken;
}

} // namespace player
