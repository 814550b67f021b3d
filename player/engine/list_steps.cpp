#include "player/engine/list_steps.h"

#include "player/engine/level_steps.h"

#include <algorithm>

namespace player {

namespace {

// From now on the song of the list found: the volume and the play controls stay as the user
// set them.
void switchTo(EngineState& engine, ListSong next) {
    const int gain = engine.song.gainMillibel;
    const PlayControls controls = engine.song.controls;
    engine.song = std::move(next.song);
    setGain(engine.song, gain);
    setPlayControls(engine.song, controls);
    startListSong(*engine.list, next);
    const PlayListEntry& entry = engine.list->entries[engine.list->order[next.at]];
    engine.shownName = shownName(entry);
    engine.hostPath = entryPath(entry);
    engine.skipped = std::move(next.skipped);
    engine.info = std::make_shared<const SongInfo>(engine.song.info);
    ++engine.songNumber;
    engine.upcoming.reset();
    engine.upcomingWanted = true;
    levelSong(engine);
}

} // namespace

void prepareUpcoming(EngineState& engine) {
    if (!engine.upcomingWanted || engine.list == nullptr) return;
    engine.upcomingWanted = false;
    std::string skipped;
    engine.upcoming = songAfter(*engine.list, engine.list->at, 1, skipped);
    if (engine.upcoming) engine.list->loadedAhead = engine.upcoming->at;
    // At the end of what is walked so far: looked for again once the walk has found more.
    if (!engine.upcoming && listGrowing(*engine.list)) engine.upcomingWanted = true;
    askUpcomingLoudness(engine);
}

bool goToListSong(EngineState& engine, int step) {
    if (engine.list == nullptr) return false;
    if (step > 0) prepareUpcoming(engine);
    std::string skipped;
    std::optional<ListSong> next = step > 0
                                       ? std::move(engine.upcoming)
                                       : songAfter(*engine.list, engine.list->at, step, skipped);
    engine.upcoming.reset();
    if (!next) {
        engine.upcomingWanted = true;
        if (!skipped.empty()) engine.skipped = skipped;
        return false;
    }
    switchTo(engine, std::move(*next));
    return true;
}

bool goToListEntry(EngineState& engine, std::size_t entry) {
    if (engine.list == nullptr) return false;
    PlayList& list = *engine.list;
    const auto place = std::find(list.order.begin(), list.order.end(), entry);
    if (place == list.order.end()) return false;
    ListSong next{static_cast<std::size_t>(place - list.order.begin()), {}, {}};
    if (const std::optional<UnplayableMessage> why = loadEntrySong(list.entries[entry], next.song, list.index)) {
        engine.skipped = skippedLine(list.entries[entry], *why);
        return false;
    }
    switchTo(engine, std::move(next));
    return true;
}

bool songGoesOn(EngineState& engine) {
    if (engine.list == nullptr) return false;
    if (engine.songEnd == SongEnd::repeat) {
        seekSeconds(engine.song, 0);
        ++engine.seeks;
        levelSong(engine); // measured while it played, it is levelled from now on
        return true;
    }
    if (engine.songEnd == SongEnd::backToList) return false;
    if (goToListSong(engine, 1)) return true;
    // The song has ended before the walk found the next: the engine asks again shortly, the
    // keys and the screen going on meanwhile on their own thread.
    if (!listGrowing(*engine.list)) return false;
    waitForWalk(*engine.list, std::chrono::milliseconds(20));
    return true;
}

void setSongEnd(EngineState& engine, SongEnd songEnd) {
    if (engine.list == nullptr) return;
    engine.songEnd = songEnd;
    orderFor(*engine.list, engine.songEnd);
    engine.upcoming.reset();
    engine.upcomingWanted = true;
}

bool playNewEntry(EngineState& engine, const std::string& path) {
    if (engine.list == nullptr) return false;
    PlayList& list = *engine.list;
    takeWalked(list); // the walk's entries go on after this one
    const PlayListEntry entry{{}, path, {}, true};
    ListSong next{list.at + 1, {}, {}};
    if (const std::optional<UnplayableMessage> why = loadEntrySong(entry, next.song, list.index)) {
        engine.skipped = skippedLine(entry, *why);
        return false;
    }
    list.entries.push_back(entry);
    list.order.insert(list.order.begin() + static_cast<std::ptrdiff_t>(next.at),
                      list.entries.size() - 1);
    switchTo(engine, std::move(next));
    return true;
}

} // namespace player
