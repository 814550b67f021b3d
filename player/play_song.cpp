#include "player/play_song.h"

#include "console/text_console.h"
#include "player/engine/engine.h"
#include "player/files/write_to_file.h"
#include "player/view/follow_engine.h"
#include "player/view/session_screen.h"

namespace player {

int playSong(console::TextConsole& console, Song song, const PlayRequest& request,
             SoundThread& sound) {
    SessionView session = sessionViewOf(request.outputPath);
    console::clearScreen(console);
    int status = 0;
    if (!request.outputPath.empty()) {
        status = writeToFile(console, session, song, request.listingName, request.hostPath);
    } else {
        Engine engine(std::move(song), sound);
        prepareEngine(engine, request.listingName, request.hostPath, request.playList,
                      request.state ? request.state->songEnd : SongEnd::backToList);
        startEngine(engine);
        status = followEngine(console, session, engine);
        if (request.state)
            *request.state = PlayerState{engine.state.song.gainMillibel, engine.state.songEnd};
    }
    redraw(console, session);
    leaveScreen(console);
    return status;
}

} // namespace player
