#pragma once
// The index's records: one entry per file or archive member, what the decoder said of it,
// and the file's stamp that tells whether that still holds.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace song_index {

// The file as its status showed it when the facts were read; an archive member has its
// archive's.
struct Stamp {
    std::int64_t size = -1;
    std::int64_t modifiedNanoseconds = 0;
    std::uint64_t inode = 0;
    bool operator==(const Stamp&) const = default;
};

// What the decoder says of a module; the texts are UTF-8, as it gives them.
struct Facts {
    std::string format;     // the format's short name, for example "mod"
    std::string formatName; // its long name, for example "ProTracker MOD (M.K.)"
    std::string tracker;    // the program that wrote it, where the file says
    std::string title;
    std::string artist;      // where the format has one
    std::string messageLine; // the message's first line with text
    int channels = 0;
    int orders = 0;
    int patterns = 0;
    int instruments = 0;
    int samples = 0;
    std::vector<double> subsongSeconds; // one pass through each subsong, in their order
    std::optional<double> loudness;     // integrated loudness in LUFS, once measured
    std::optional<double> peak;         // the highest sample in dBFS, measured with it
    bool operator==(const Facts&) const = default;
};

struct Entry {
    std::string path; // keyOf() the file's path; an archive member's is archive/inner/name
    Stamp stamp;
    Facts facts;
};

} // namespace song_index
