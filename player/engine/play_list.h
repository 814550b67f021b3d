#pragma once
// The songs vorn goes through: the listing the loader showed (the same files in the same
// order, its pages ignored), or what vorn was started on, walked (collection_walk.h) while
// the songs play. N and P move in it, and a song's end goes on in it as the end mode says
// (player/files/player_state.h).

#include "index/index_file.h"
#include "listing/listing_rules.h"
#include "player/engine/collection_walk.h"
#include "player/engine/list_entry.h"
#include "player/files/player_state.h"
#include "player/engine/song.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace player {

struct PlayList {
    std::vector<PlayListEntry> entries; // in the listing's order
    std::vector<std::size_t> order;     // the entries in the order they play
    std::size_t at = 0;                 // where in order the song playing is
    std::size_t loadedAhead = 0; // where in order the next song, loaded ahead, is; at for none
    bool repeated = false;              // after the last of the order the first again
    std::mt19937 random{std::random_device{}()};
    // Entries the walk adds go to random places after at and the song loaded ahead; a
    // repeated order is drawn anew for each round.
    bool shuffled = false;
    std::unique_ptr<CollectionWalk> walk; // still adding entries; none once they are all in
    song_index::IndexFile* index = nullptr; // where every song loaded is recorded; none for none
};

// The listing of modPath's folder as the choice lists it, at the entry started (the song
// vorn was started on); a song the listing does not show is put in its place among the
// others, so that N and P still lead somewhere.
PlayList folderPlayList(std::string_view modPath, listing::ListingChoice choice,
                        const PlayListEntry& started);

// The things named (files, folders, archives, play lists), as one list walked on a thread of
// its own; its first entries come in while the rest are walked.
PlayList collectionPlayList(std::vector<std::string> paths);

// Takes in the entries the walk has found since; true when there were any.
bool takeWalked(PlayList& list);

// Whether the walk may still add entries.
bool listGrowing(const PlayList& list);

// Until the walk finds more or ends, at most for the time given.
void waitForWalk(PlayList& list, std::chrono::milliseconds most);

// The order for an end mode: a new random one for shuffle and repeat the list shuffled, the
// song playing first (it has had its turn), else the listing's; repeated round and round for
// repeat the list, shuffled or not.
void orderFor(PlayList& list, SongEnd songEnd);

// The list's own entry nearest entry (one a file opened from outside put in) in the order it
// plays: entry itself when it is the list's own, else the first of its own after it, or the
// last before it when none comes after; none when the list holds nothing of its own.
std::optional<std::size_t> ownEntryNear(const PlayList& list, std::size_t entry);

// A song of the list, loaded.
struct ListSong {
    std::size_t at = 0; // where in the order
    Song song;
    std::string skipped; // "Skipped NAME: the reason" of the last entry passed over, if any
    // The order of a new round that the song begins, the list's from the moment it plays (the
    // list's order names the song playing until then); empty: the list's order as it is.
    std::vector<std::size_t> order = {};
};

// The entry of a song found in the list, in the order it plays in.
const PlayListEntry& listSongEntry(const PlayList& list, const ListSong& song);

// The song found is the one playing from now on: the list stands at it, in a new round's
// order where it begins one, and has none loaded ahead.
void startListSong(PlayList& list, ListSong& song);

// "Skipped NAME: the reason", the line that says an entry did not play.
std::string skippedLine(const PlayListEntry& entry, const UnplayableMessage& why);

// The song of an entry, or why it does not play; recorded in the index where there is one.
std::optional<UnplayableMessage> loadEntrySong(const PlayListEntry& entry, Song& song,
                                               song_index::IndexFile* index);

// The first entry from the one step away from at (1 forward, -1 back) on that plays; none
// when the order ends before one is found (skipped says the last one passed over). What the
// walk has found since is taken in first; it is not waited for. A repeated order goes on
// from its other end once the walk is done, and ends only when no entry plays; a shuffled
// one going forward goes on in a new random order, which the song found carries until it
// plays; the song at at is not the first of it to play while another can.
std::optional<ListSong> songAfter(PlayList& list, std::size_t at, int step,
                                  std::string& skipped);

// The first entry of a walked list that plays, from next on among those walked so far (the
// walk is not waited for); none when none of them plays: next then stands after them, and
// refusal and skipped say why the last one did not.
std::optional<ListSong> firstSong(PlayList& list, std::size_t& next, UnplayableMessage& refusal,
                                  std::string& skipped);

} // namespace player
