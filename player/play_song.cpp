#include "player/play_song.h"

#include "console/text_console.h"
#include "player/engine/engine.h"
#include "player/engine/resume_point.h"
#include "player/files/write_to_file.h"
#include "player/view/follow_engine.h"
#include "player/view/session_screen.h"

#include <filesystem>

namespace player {

namespace {

// The volume and end mode as the user left them, and where the list stopped.
void keepState(const PlayRequest& request, const EngineState& state) {
    if (request.state) *request.state = stateLeft(*request.state, state);
}

// The song's state before it starts, written to a file or played: levelled (as the state
// asks) with what the index and the run's measures know.
void prepareSong(EngineState& state, const PlayRequest& request, LoudnessMeasures& loudness) {
    state.level = request.state && request.state->level;
    state.loudness = &loudness;
    state.index = request.index;
    prepareEngineState(state, request.shownName, request.hostPath, request.skipped,
                       request.playList,
                       request.state ? request.state->songEnd : SongEnd::backToList);
}

} // namespace

int playSong(console::TextConsole& console, Song song, const PlayRequest& request,
             SoundThread& sound) {
    SessionView session = sessionViewOf(request.outputPath);
    session.notice = request.notice;
    LoudnessMeasures loudness; // outlives the engine, which asks it
    console::clearScreen(console);
    int status = 0;
    if (!request.outputPath.empty()) {
        // Written on this thread, at the pace the file takes it.
        EngineState state;
        state.song = std::move(song);
        state.measureFirst = true;
        prepareSong(state, request, loudness);
        status = writeToFile(console, session, state);
        keepState(request, state);
    } else {
        // Taken before the engine's thread, which may close the index, starts.
        const bool indexed = request.index && song_index::isOpen(*request.index);
        std::string indexPath = indexed ? request.index->path : std::string();
        Engine engine(std::move(song), sound);
        prepareSong(engine.state, request, loudness);
        if (request.state) engine.state.keeping = {request.keeping, *request.state};
        // An ending signal writes the state with system calls only: its folder is made now.
        if (request.keeping && !request.keeping->path.empty()) {
            std::error_code error;
            std::filesystem::create_directories(request.keeping->path.parent_path(), error);
        }
        startEngine(engine);
        status = followEngine(console, session, engine, std::move(indexPath));
        keepState(request, engine.state);
        keepStateAtSignalEnd(nullptr); // the run's end keeps it from here on
    }
    redraw(console, session);
    leaveScreen(console);
    return status;
}

} // namespace player
