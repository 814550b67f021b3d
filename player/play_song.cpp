#include "player/play_song.h"

#include "console/text_console.h"
#include "player/engine/engine.h"
#include "player/files/write_to_file.h"
#include "player/view/follow_engine.h"
#include "player/view/session_screen.h"

namespace player {

namespace {

// The volume and end mode as the user left them.
void keepState(const PlayRequest& request, const EngineState& state) {
    if (request.state) *request.state = PlayerState{state.song.gainMillibel, state.songEnd};
}

} // namespace

int playSong(console::TextConsole& console, Song song, const PlayRequest& request,
             SoundThread& sound) {
    SessionView session = sessionViewOf(request.outputPath);
    const SongEnd songEnd = request.state ? request.state->songEnd : SongEnd::backToList;
    session.notice = request.notice;
    console::clearScreen(console);
    int status = 0;
    if (!request.outputPath.empty()) {
        // Written on this thread, at the pace the file takes it.
        EngineState state;
        state.song = std::move(song);
        prepareEngineState(state, request.shownName, request.hostPath, request.skipped,
                           request.playList, songEnd);
        status = writeToFile(console, session, state);
        keepState(request, state);
    } else {
        Engine engine(std::move(song), sound);
        prepareEngineState(engine.state, request.shownName, request.hostPath, request.skipped,
                           request.playList, songEnd);
        startEngine(engine);
        status = followEngine(console, session, engine, request.indexPath);
        keepState(request, engine.state);
    }
    redraw(console, session);
    leaveScreen(console);
    return status;
}

} // namespace player
