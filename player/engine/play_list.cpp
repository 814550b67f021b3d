/*
 * Holds the entries of a play list and the order they are played in, and finds the next one that
 * loads. The order is a separate list of indexes into the entries, and at and loadedAhead are
 * places in that order, so shuffling leaves the entries alone. Entries come at once from a folder
 * or bit by bit from a walk, which takeWalked empties before each search. songAfter loads a
 * candidate without moving the list; startListSong then makes it the current one, with a new
 * round's order if it brought one.
 */
#include "player/engine/play_list.h"

#include "platform/file_system/dos_file_system.h"
#include "player/display_text.h"
#include "player/files/song_records.h"
#include "player/unplayable.h"

#include <algorithm>
#include <numeric>

namespace player {

namespace {

// Without a "/" rfind gives npos, and npos + 1 is 0, so the whole text is the name.
std::string hostNameOf(const std::string& hostPath) {
    return hostPath.substr(hostPath.rfind('/') + 1);
}

} // namespace

std::string skippedLine(const PlayListEntry& entry, const UnplayableMessage& why) {
    return "Skipped " + shownName(entry) + ": " + why.brief;
}

PlayList folderPlayList(std::string_view modPath, listing::ListingChoice choice,
                        const PlayListEntry& started) {
    PlayList list;
    const std::string startedName = hostNameOf(started.hostPath);
    const std::string folder = started.hostPath.substr(0, started.hostPath.size() - startedName.size());
    std::size_t startedAt = 0;
    bool found = false;
    for (const platform::DirectoryEntry& entry : listing::playedEntries(modPath, choice)) {
        if (entry.hostName == startedName) {
            startedAt = list.entries.size();
            found = true;
            // The caller's entry takes the place of the listed one, so that a member inside an
            // archive is not replaced by the bare archive.
            list.entries.push_back(started);
            continue;
        }
        // The place for a started file that the listing lacks: behind the last name smaller than
        // its own. With a.mod and c.mod listed, b.mod gets place 1, between them. The 1 is added
        // because the smaller entry is only pushed on the next line.
        if (!found && entry.hostName < startedName) startedAt = list.entries.size() + 1;
        list.entries.push_back({listing::listedCells(entry), folder + entry.hostName});
    }
    if (!found)
        list.entries.insert(list.entries.begin() + static_cast<std::ptrdiff_t>(startedAt), started);
    list.order.resize(list.entries.size());
    std::iota(list.order.begin(), list.order.end(), std::size_t{0});
    list.at = startedAt;
    return list;
}

// The list starts with no entries at all; takeWalked brings them in as the walk finds them.
PlayList collectionPlayList(std::vector<std::string> paths) {
    PlayList list;
    list.walk = startWalk(std::move(paths));
    return list;
}

// New entries are only added at the end, so the indexes already in the order stay valid. The
// result says whether any came, not whether the walk is over.
bool takeWalked(PlayList& list) {
    if (!list.walk) return false;
    bool done = false;
    std::vector<PlayListEntry> found = takeFound(*list.walk, done);
    for (PlayListEntry& entry : found) {
        const std::size_t index = list.entries.size();
        list.entries.push_back(std::move(entry));
        if (list.shuffled && !list.order.empty()) {
            // Not before the song loaded ahead, whose place in the order would move.
            const std::size_t after = std::max(list.at, list.loadedAhead);
            // With five songs in the order, at 2 and loadedAhead 3, the new one goes to place 4 or
            // 5, and 5 means the end.
            std::uniform_int_distribution<std::size_t> place(after + 1, list.order.size());
            list.order.insert(list.order.begin() + static_cast<std::ptrdiff_t>(place(list.random)),
                              index);
        } else {
            list.order.push_back(index);
        }
    }
    if (done) list.walk.reset();
    return !found.empty();
}

bool listGrowing(const PlayList& list) {
    return list.walk != nullptr;
}

void waitForWalk(PlayList& list, std::chrono::milliseconds most) {
    if (list.walk) waitForFound(*list.walk, most);
}

// The song playing keeps playing, only its place changes, so the order must not be empty here. A
// song loaded ahead by the old order no longer fits and has to be dropped by the caller.
void orderFor(PlayList& list, SongEnd songEnd) {
    takeWalked(list);
    const std::size_t playing = list.order[list.at];
    std::iota(list.order.begin(), list.order.end(), std::size_t{0});
    list.shuffled = playsShuffled(songEnd);
    if (list.shuffled) {
        // The order was just reset, so the entry playing stands at its own index: with four
        // entries and entry 2 playing, 0 1 2 3 becomes 2 1 0 3, and the last three are shuffled.
        std::swap(list.order[0], list.order[playing]);
        std::shuffle(list.order.begin() + 1, list.order.end(), list.random);
        list.at = 0;
    } else {
        list.at = playing;
    }
    list.loadedAhead = list.at;
    list.repeated = repeatsTheList(songEnd);
}

// A song that opens a new round has its place in that round's order, which the list does not have
// until startListSong.
const PlayListEntry& listSongEntry(const PlayList& list, const ListSong& song) {
    const std::vector<std::size_t>& order = song.order.empty() ? list.order : song.order;
    return list.entries[order[song.at]];
}

void startListSong(PlayList& list, ListSong& song) {
    if (!song.order.empty()) list.order = std::move(song.order);
    song.order.clear();
    list.at = song.at;
    list.loadedAhead = list.at;
}

// Looks at the entry itself first, then at those after it in the order, then backwards at those
// before it. An entry missing from the order is taken as standing at the end, so the last own
// entry is found; none when every entry was opened from outside.
std::optional<std::size_t> ownEntryNear(const PlayList& list, std::size_t entry) {
    const auto own = [&](std::size_t index) { return !list.entries[index].opened; };
    const auto place = std::find(list.order.begin(), list.order.end(), entry);
    if (const auto after = std::find_if(place, list.order.end(), own); after != list.order.end())
        return *after;
    const auto before = std::find_if(std::make_reverse_iterator(place), list.order.rend(), own);
    if (before != list.order.rend()) return *before;
    return std::nullopt;
}

// None means success, a message means refusal, and song is changed only on success. Without an
// index the song is loaded but not recorded.
std::optional<UnplayableMessage> loadEntrySong(const PlayListEntry& entry, Song& song,
                                               song_index::IndexFile* index) {
    EntryBytes loaded = loadEntryBytes(entry);
    if (loaded.refused) return unplayableMessage(*loaded.refused, loaded.names);
    SongLoad load = loadSong(loaded.bytes);
    if (!load.song.module) {
        loaded.names.reason = load.why.empty() ? "not a module" : displayHostText(load.why);
        return unplayableMessage(Unplayable::notAModule, loaded.names);
    }
    if (index) recordSong(*index, entryPath(entry), loaded.stamp, load.song);
    song = std::move(load.song);
    return std::nullopt;
}

// Only the sign of step counts: the search moves one place at a time and passes over what does not
// load, leaving list.at as it was. In a repeated list that is not reshuffled, the song at at is
// the last one tried. skipped ends up naming only the last entry refused.
std::optional<ListSong> songAfter(PlayList& list, std::size_t at, int step,
                                  std::string& skipped) {
    takeWalked(list);
    const std::size_t count = list.order.size();
    std::vector<std::size_t> round; // a new round's order once a shuffled one wraps forward
    for (std::size_t next = at, tried = 0; tried < count; ++tried) {
        const bool atEnd = step < 0 ? next == 0 : next + 1 >= count;
        // A list still walked has no last entry yet.
        if (atEnd && (!list.repeated || listGrowing(list))) return std::nullopt;
        if (atEnd && step > 0 && list.shuffled && round.empty()) {
            round = list.order;
            std::shuffle(round.begin(), round.end(), list.random);
            // Tries made before the wrap do not count for the new round. With ten songs and at 7,
            // two may have failed already, and the last two of the new round would be left out.
            tried = 0; // the whole new round is tried, the song at at too
        }
        if (atEnd)
            next = step < 0 ? count - 1 : 0;
        else
            next = step < 0 ? next - 1 : next + 1;
        // The song that has just played does not begin the new round while another may: it
        // goes to a random place further on.
        if (!round.empty() && round[next] == list.order[at] && next + 1 < count) {
            // With four songs and a round of 2 0 3 1 after entry 2 has played, the place is drawn
            // from 1 to 3; drawing 3 gives 1 0 3 2.
            std::uniform_int_distribution<std::size_t> place(next + 1, count - 1);
            std::swap(round[next], round[place(list.random)]);
        }
        const PlayListEntry& entry = list.entries[(round.empty() ? list.order : round)[next]];
        ListSong found{next, {}, {}};
        const std::optional<UnplayableMessage> why = loadEntrySong(entry, found.song, list.index);
        if (!why) {
            found.skipped = skipped;
            // The new round travels with the song and becomes the list's order only when the song
            // starts, so dropping a song loaded ahead leaves the order unchanged.
            found.order = std::move(round);
            return found;
        }
        skipped = skippedLine(entry, *why);
    }
    return std::nullopt;
}

// next belongs to the caller and is kept between calls: when nothing played it stands behind the
// last entry tried, so a later call goes on with what the walk has found since. Unlike songAfter,
// this sets list.at itself. refusal keeps the reason of the last entry that failed.
std::optional<ListSong> firstSong(PlayList& list, std::size_t& next, UnplayableMessage& refusal,
                                  std::string& skipped) {
    takeWalked(list);
    for (; next < list.order.size(); ++next) {
        const PlayListEntry& entry = list.entries[list.order[next]];
        ListSong found{next, {}, skipped};
        const std::optional<UnplayableMessage> why = loadEntrySong(entry, found.song, list.index);
        if (!why) {
            list.at = next;
            return found;
        }
        refusal = *why;
        skipped = skippedLine(entry, *why);
    }
    return std::nullopt;
}

} // namespace player
