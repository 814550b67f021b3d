#pragma once
// Reading the module file whole, once it is found: what it turned out to be when it cannot
// be read as a module's bytes.

#include "index/index_record.h"

#include <cstddef>
#include <string>

namespace player {

// More than any module needs, samples and all; a larger file is not read.
inline constexpr std::size_t moduleReadLimit = 64 * 1024 * 1024;

struct ModuleFile {
    int error = 0; // errno of a failed stat, open or read
    bool directory = false;
    bool regular = true;
    bool tooLarge = false; // larger than moduleReadLimit: not read at all
    std::string bytes;
    song_index::Stamp stamp; // the file's status as it was read
};

ModuleFile readModuleFile(const std::string& path);

// Whether the regular file at path starts as a module the decoder may open, from its first
// bytes alone (a header that cannot tell from those counts as one: loading it tells).
bool startsAsModule(const std::string& path);

} // namespace player
