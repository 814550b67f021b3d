#pragma once
// The listing the loader showed, as the songs vorn goes through: N and P move in it, and a
// song's end goes on in it as the end mode says (player/files/player_state.h). The same files in
// the same order as the loader's listing, its pages ignored.

#include "index/index_file.h"
#include "listing/listing_rules.h"
#include "player/files/player_state.h"
#include "player/engine/song.h"

#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace player {

struct PlayListEntry {
    std::string listingName; // the 12 cells the listing shows
    std::string hostPath;
};

struct PlayList {
    std::vector<PlayListEntry> entries; // in the listing's order
    std::vector<std::size_t> order;     // the entries in the order they play
    std::size_t at = 0;                 // where in order the song playing is
    std::mt19937 random{std::random_device{}()};
    song_index::IndexFile* index = nullptr; // where every song loaded is recorded; none for none
};

// The listing of modPath's folder as the choice lists it, at the entry of hostName (the
// song vorn was started on); a song the listing does not show is put in its place among
// the others, so that N and P still lead somewhere.
PlayList folderPlayList(std::string_view modPath, listing::ListingChoice choice,
                        const PlayListEntry& started);

// The order for an end mode: a new random one for shuffle, the song playing first (it has
// had its turn), else the listing's.
void orderFor(PlayList& list, SongEnd songEnd);

// A song of the list, loaded.
struct ListSong {
    std::size_t at = 0; // where in the order
    Song song;
    std::string skipped; // "Skipped NAME: the reason" of the last entry passed over, if any
};

// The first entry from the one step away from at (1 forward, -1 back) on that plays; none
// when the order ends before one is found (skipped says the last one passed over).
std::optional<ListSong> songAfter(const PlayList& list, std::size_t at, int step,
                                  std::string& skipped);

} // namespace player
