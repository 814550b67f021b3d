#include "player/engine/session_play_list.h"

#include <algorithm>

namespace player {

namespace {

// From now on the song of the list found: the volume stays as the user set it.
void switchTo(PlaySession& session, ListSong next) {
    const int gain = session.song.gainMillibel;
    session.song = std::move(next.song);
    setGain(session.song, gain);
    session.list->at = next.at;
    const PlayListEntry& entry = session.list->entries[session.list->order[next.at]];
    session.view.shownName = shownName(entry);
    session.view.hostPath = entryPath(entry);
    session.view.skipped = std::move(next.skipped);
    session.view.levels.assign(static_cast<std::size_t>(std::max(session.song.info.channels, 0)),
                               0.0f);
    session.textRows = firstTextRows(session.song.info);
    session.shown.reset();
    session.upcoming.reset();
    session.upcomingWanted = true;
}

} // namespace

void prepareUpcoming(PlaySession& session) {
    if (!session.upcomingWanted || session.list == nullptr) return;
    session.upcomingWanted = false;
    std::string skipped;
    session.upcoming = songAfter(*session.list, session.list->at, 1, skipped);
    // At the end of what is walked so far: looked for again once the walk has found more.
    if (!session.upcoming && listGrowing(*session.list)) session.upcomingWanted = true;
}

bool goToListSong(PlaySession& session, int step) {
    if (session.list == nullptr) return false;
    if (step > 0) prepareUpcoming(session);
    std::string skipped;
    std::optional<ListSong> next =
        step > 0 ? std::move(session.upcoming)
                 : songAfter(*session.list, session.list->at, step, skipped);
    session.upcoming.reset();
    if (!next) {
        session.upcomingWanted = true;
        if (!skipped.empty()) {
            session.view.skipped = skipped;
            session.shown.reset();
        }
        return false;
    }
    switchTo(session, std::move(*next));
    return true;
}

bool songGoesOn(PlaySession& session) {
    if (session.list == nullptr) return false;
    if (session.songEnd == SongEnd::repeat) {
        seekSeconds(session.song, 0);
        return true;
    }
    if (session.songEnd == SongEnd::backToList) return false;
    if (goToListSong(session, 1)) return true;
    // The song has ended before the walk found the next: the session asks again shortly,
    // its keys answered meanwhile.
    if (!listGrowing(*session.list)) return false;
    waitForWalk(*session.list, std::chrono::milliseconds(20));
    return true;
}

} // namespace player
