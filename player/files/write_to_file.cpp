#include "player/files/write_to_file.h"

#include "console/text_console.h"
#include "platform/terminal/write_all.h"
#include "player/display_text.h"
#include "player/engine/list_steps.h"
#include "player/files/wave_file.h"
#include "player/files/wave_target.h"
#include "player/unplayable.h"
#include "player/view/session_keys.h"
#include "player/view/session_screen.h"

#include <chrono>
#include <cstring>
#include <unistd.h>

namespace player {

namespace {

// How long a FIFO without a reader or a stream that takes nothing is waited for before the
// keys are looked at again.
constexpr int streamWaitMs = 20;

enum class Writing { written, stopped, failed };

// What the screen draws from: the song as the writer has it now.
void takeSnapshot(SessionView& session, EngineState& state) {
    state.patternLines = showsPattern(session.textRows) ? textRowCount : 0;
    takeEngineFigures(session.song, state);
}

// The keys, and the screen once a frame is due (at once after a key).
bool leftByKeys(console::TextConsole& console, SessionView& session, EngineState& state) {
    const KeysTaken keys = takeKeys(console, session, nullptr);
    if (keys.leave) return true;
    if (!keys.any && !frameDue(session)) return false;
    takeSnapshot(session, state);
    redrawIfChanged(console, session, keys.any);
    return false;
}

// A FIFO that no program reads yet is tried again and again, the stop keys acting meanwhile.
TargetOpen openTarget(console::TextConsole& console, SessionView& session, EngineState& state,
                      WaveTarget& target, const std::string& path, int& error) {
    TargetOpen open = openWaveTarget(target, path, error);
    if (open != TargetOpen::waitingForReader) return open;
    showNotice(session, {"Waiting for a program to read " + displayHostText(path) + ".",
                         "Esc stops without writing."});
    while (open == TargetOpen::waitingForReader) {
        if (leftByKeys(console, session, state)) break;
        console::waitForKeyTimeoutOrWake(console, streamWaitMs, -1);
        open = openWaveTarget(target, path, error);
    }
    showNotice(session, {});
    return open;
}

// Renders a block whenever the last one is taken; a stream that takes nothing for a while
// hands back to the keys.
Writing writeSong(console::TextConsole& console, SessionView& session, EngineState& state,
                  WaveTarget& target, int& error) {
    WaveFile wave;
    startWaveFile(wave, target.fd, target.stream, target.headerAt, waveTagsOf(state.song.info));
    std::vector<float> samples(renderBlockFrames * outputChannels);
    bool songEnded = false;
    for (;;) {
        if (leftByKeys(console, session, state)) return Writing::stopped;
        if (wave.pending.empty() && !songEnded) {
            const std::size_t frames = renderFrames(state.song, samples.data(), renderBlockFrames);
            // Several songs go into the file end to end, as playing on sounds them.
            songEnded = frames == 0 && !songGoesOn(state);
            appendFrames(wave, samples.data(), frames);
        }
        if (sendPending(wave, std::chrono::milliseconds(streamWaitMs)) == SendResult::failed) {
            error = wave.error;
            return Writing::failed;
        }
        if (songEnded && wave.pending.empty()) break;
    }
    if (!finishWaveFile(wave)) {
        error = wave.error;
        return Writing::failed;
    }
    return placeWaveTarget(target, error) ? Writing::written : Writing::failed;
}

// The file is written whole or not at all: a stop or a failure leaves the old one as it was,
// and the part file is gone before anything waits for a key.
Writing writeWave(console::TextConsole& console, SessionView& session, EngineState& state,
                  const std::string& path, int& error) {
    WaveTarget target;
    const TargetOpen open = openTarget(console, session, state, target, path, error);
    if (open == TargetOpen::open) return writeSong(console, session, state, target, error);
    return open == TargetOpen::failed ? Writing::failed : Writing::stopped;
}

} // namespace

int writeToFile(console::TextConsole& console, SessionView& session, EngineState& state) {
    const std::string& outputPath = session.view.outputPath;
    takeSnapshot(session, state);
    int error = 0;
    const Writing writing = writeWave(console, session, state, outputPath, error);
    if (writing == Writing::written) return 0;
    if (writing == Writing::stopped) return exitStopped;
    showNotice(session, {"Cannot write the WAV file: " + std::string(std::strerror(error)) + ".",
                         "What to do: choose a folder you may write to, with space left."});
    takeSnapshot(session, state);
    redraw(console, session);
    if (console::detached(console)) {
        // Without a terminal nothing is drawn: the words go where a script reads them, with
        // the file named, as a script may write many.
        platform::writeAllBestEffort(
            STDERR_FILENO, "vorn: cannot write the WAV file " + displayHostText(outputPath) + ": " +
                               std::strerror(error) + ".\n" + session.notice[1] + "\n");
    } else {
        console::locate(console, console::screenRows, 1);
        console::setColour(console, 0, 7);
        console::putText(console, " Press any key to return");
        console::drawScreenAndWaitForKey(console);
    }
    return exitBadFile;
}

} // namespace player
