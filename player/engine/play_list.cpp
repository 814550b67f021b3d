#include "player/engine/play_list.h"

#include "platform/file_system/dos_file_system.h"
#include "player/display_text.h"
#include "player/engine/module_file.h"
#include "player/files/song_records.h"
#include "player/unplayable.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace player {

namespace {

std::string hostNameOf(const std::string& hostPath) {
    return hostPath.substr(hostPath.rfind('/') + 1);
}

// Why an entry does not play, in a few words; empty when song holds it.
std::string loadEntry(const PlayListEntry& entry, Song& song, song_index::IndexFile* index) {
    const ModuleFile file = readModuleFile(entry.hostPath);
    UnplayableNames names;
    Unplayable why{};
    if (unreadable(file, why)) {
        if (file.error != 0) names.reason = std::strerror(file.error);
        return unplayableMessage(why, names).brief;
    }
    SongLoad load = loadSong(file.bytes);
    if (!load.song.module) {
        names.reason = load.why.empty() ? "not a module" : displayHostText(load.why);
        return unplayableMessage(Unplayable::notAModule, names).brief;
    }
    if (index) recordSong(*index, entry.hostPath, file.stamp, load.song);
    song = std::move(load.song);
    return {};
}

std::string trimmed(std::string cells) {
    while (!cells.empty() && cells.back() == ' ') cells.pop_back();
    const std::size_t blanks = cells.find(' ');
    const std::size_t dot = cells.find('.');
    if (blanks != std::string::npos && dot != std::string::npos && blanks < dot)
        cells.erase(blanks, dot - blanks);
    return cells;
}

} // namespace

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
            list.entries.push_back(started);
            continue;
        }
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

void orderFor(PlayList& list, SongEnd songEnd) {
    const std::size_t playing = list.order[list.at];
    std::iota(list.order.begin(), list.order.end(), std::size_t{0});
    if (songEnd == SongEnd::shuffle) {
        std::swap(list.order[0], list.order[playing]);
        std::shuffle(list.order.begin() + 1, list.order.end(), list.random);
        list.at = 0;
    } else {
        list.at = playing;
    }
}

std::optional<ListSong> songAfter(const PlayList& list, std::size_t at, int step,
                                  std::string& skipped) {
    for (std::size_t next = at;;) {
        if (step < 0 ? next == 0 : next + 1 >= list.order.size()) return std::nullopt;
        next = step < 0 ? next - 1 : next + 1;
        const PlayListEntry& entry = list.entries[list.order[next]];
        ListSong found{next, {}, {}};
        const std::string why = loadEntry(entry, found.song, list.index);
        if (why.empty()) {
            found.skipped = skipped;
            return found;
        }
        skipped = "Skipped " + trimmed(entry.listingName) + ": " + why;
    }
}

} // namespace player
