#include "player/view/session_keys.h"

#include "console/text_console.h"
#include "platform/terminal/scan_codes.h"

#include <algorithm>
#include <optional>

namespace player {

namespace {

// Left and Right seek 5 s; the comma and the full stop 1 s, Ctrl with Left and Right 30 s
// (in milliseconds, as the engine seeks).
constexpr int seekStep = 5000;
constexpr int fineSeekStep = 1000;
constexpr int longSeekStep = 30000;
constexpr int gainStep = 100; // millibel

// What a key asks of the song, if anything.
std::optional<EngineCommand> commandOf(const std::string& key) {
    if (key == "<" || key == ">")
        return EngineCommand{CommandKind::stepSubsong, key == "<" ? -1 : 1};
    // 1-9 and 0 switch channels 1-10 off and on, * every channel on again.
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9')
        return EngineCommand{CommandKind::toggleMute, key[0] == '0' ? 9 : key[0] - '1'};
    if (key == "*") return EngineCommand{CommandKind::unmuteAll};
    if (key == "," || key == ".")
        return EngineCommand{CommandKind::seekBy, key == "," ? -fineSeekStep : fineSeekStep};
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
    const std::optional<std::uint8_t> scan = platform::scanCodeOf(key);
    if (!scan) return std::nullopt;
    switch (*scan) {
    case platform::scanLeft:
        return EngineCommand{CommandKind::seekBy, -seekStep};
    case platform::scanRight:
        return EngineCommand{CommandKind::seekBy, seekStep};
    case platform::scanCtrlLeft:
        return EngineCommand{CommandKind::seekBy, -longSeekStep};
    case platform::scanCtrlRight:
        return EngineCommand{CommandKind::seekBy, longSeekStep};
    case platform::scanUp:
        return EngineCommand{CommandKind::seekOrders, 1};
    case platform::scanDown:
        return EngineCommand{CommandKind::seekOrders, -1};
    case platform::scanHome:
        return EngineCommand{CommandKind::seekTo, 0};
    default:
        return std::nullopt;
    }
}

// F3 and F4 take the tempo a step slower and faster, F5 and F6 the pitch a step down and up
// (24ths of an octave, from a quarter to four times the song's own), F7 and F8 the stereo
// separation 10 % less and more (0 to 200 %), F9 the next interpolation filter (1, 2, 4, 8
// taps and round again). controls is what the keys set so far.
std::optional<EngineCommand> controlCommandOf(const std::string& key, PlayControls& controls) {
    const std::optional<std::uint8_t> scan = platform::scanCodeOf(key);
    if (!scan) return std::nullopt;
    constexpr int farthest = 2 * factorStepsPerOctave;
    constexpr int stereoStep = 10;
    constexpr int widestStereo = 200;
    const int function = *scan - platform::scanF1 + 1;
    const int step = function % 2 == 0 ? 1 : -1;
    switch (function) {
    case 3:
    case 4:
        controls.tempoSteps = std::clamp(controls.tempoSteps + step, -farthest, farthest);
        return EngineCommand{CommandKind::setControl, controls.tempoSteps,
                             DecoderControl::tempoSteps};
    case 5:
    case 6:
        controls.pitchSteps = std::clamp(controls.pitchSteps + step, -farthest, farthest);
        return EngineCommand{CommandKind::setControl, controls.pitchSteps,
                             DecoderControl::pitchSteps};
    case 7:
    case 8:
        controls.stereoPercent =
            std::clamp(controls.stereoPercent + step * stereoStep, 0, widestStereo);
        return EngineCommand{CommandKind::setControl, controls.stereoPercent,
                             DecoderControl::stereoSeparationPercent};
    case 9:
        controls.interpolationTaps =
            controls.interpolationTaps >= 8 ? 1 : std::max(controls.interpolationTaps * 2, 1);
        return EngineCommand{CommandKind::setControl, controls.interpolationTaps,
                             DecoderControl::interpolationTaps};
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
        // The controls' steps go from the ones the engine set, once a snapshot says them.
        if (!session.controls && session.song.info) session.controls = session.song.controls;
        std::optional<EngineCommand> command =
            session.controls ? controlCommandOf(key, *session.controls) : std::nullopt;
        if (!command) command = commandOf(key);
        if (command) pushCommand(*commands, *command);
    }
    return taken;
}

} // namespace player
