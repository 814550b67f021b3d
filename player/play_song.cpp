#include "player/play_song.h"

#include "console/text_console.h"
#include "player/play_session.h"
#include "player/engine/play_to_device.h"
#include "player/view/session_screen.h"
#include "player/files/write_to_file.h"

#include <algorithm>

namespace player {

int playSong(console::TextConsole& console, Song& song, const PlayRequest& request,
             SoundThread& sound) {
    PlaySession session{song,  sound, false, false, Clock::now(), 0, {}, firstTextRows(song.info),
                        {},    {},    {},    request.playList,
                        request.state ? request.state->songEnd : SongEnd::backToList, {}, true};
    session.view.songEnd = session.songEnd;
    if (session.list && session.songEnd == SongEnd::shuffle)
        orderFor(*session.list, session.songEnd);
    session.view.shownName = request.shownName;
    session.view.hostPath = request.hostPath;
    session.view.skipped = request.skipped;
    session.view.info = &song.info;
    session.view.outputPath = request.outputPath;
    session.view.notice = request.notice;
    session.view.levels.assign(static_cast<std::size_t>(std::max(song.info.channels, 0)), 0.0f);
    console::clearScreen(console);
    const int status = request.outputPath.empty()
                           ? playToDevice(console, session)
                           : writeToFile(console, session, request.outputPath);
    redraw(console, session);
    leaveScreen(console);
    if (request.state) *request.state = PlayerState{session.song.gainMillibel, session.songEnd};
    return status;
}

} // namespace player
