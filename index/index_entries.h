#pragma once
// Reading and writing the index's entries.

#include "index/index_file.h"
#include "index/index_record.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <sys/stat.h>

namespace song_index {

// The key of a file: its path made absolute and lexically normal ("a/./b" and "a/c/../b" are
// "a/b"); links are not resolved.
std::string keyOf(std::string_view path);

// The stamp of a file's status.
Stamp stampOf(const struct stat& status);

// An entry holds while the file's size and modification time are those it was read with.
bool holds(const Stamp& indexed, const Stamp& now);

// All of a song's subsongs, one after the other: the length vorn plays.
double songSeconds(const Facts& facts);

// The entries of these keys, each or none, read in one read transaction; all none where the
// index is closed or a read fails.
std::vector<std::optional<Entry>> lookUp(IndexFile& index, const std::vector<std::string>& keys);
std::optional<Entry> lookUp(IndexFile& index, const std::string& key);

// Writes the entries, in one transaction, in place of any earlier ones of their keys. False
// when the write fails: none of them is written, and the index is closed for the rest of the
// run, its trouble said.
bool store(IndexFile& index, const std::vector<Entry>& entries);
bool store(IndexFile& index, const Entry& entry);

} // namespace song_index
