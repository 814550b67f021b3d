#pragma once
// The index file: a SQLite database in WAL mode, so that readers never wait for a writer and
// two vorns can write (each waits a little for the other's write to end). Its schema carries
// a version and an older one is brought up to date in place. Whatever goes wrong with it
// leaves it closed, with the reason in words: vorn plays without it.

#include "index/sqlite_calls.h"

#include <string>
#include <string_view>

namespace song_index {

// Raised with every change of the tables; the steps from each earlier version are kept.
inline constexpr int schemaVersion = 2;

enum class Access { readWrite, readOnly };

// Open while database is set. Move-only: it closes the database when it goes.
struct IndexFile {
    const SqliteCalls* calls = nullptr;
    sqlite3* database = nullptr;
    std::string path;
    std::string trouble; // why it is not open, or why it was closed; empty for none

    IndexFile() = default;
    IndexFile(IndexFile&& other) noexcept;
    IndexFile& operator=(IndexFile&& other) noexcept;
    IndexFile(const IndexFile&) = delete;
    IndexFile& operator=(const IndexFile&) = delete;
    ~IndexFile();
};

// readWrite creates the file and its folder where they are missing and brings the schema up
// to date; readOnly opens only a file that exists and never writes. A link at the index's
// folder or file is followed only where the kernel's protected-symlink rule would follow it:
// another user's link in a shared folder such as /tmp is refused.
IndexFile openIndex(const std::string& path, Access access, const SqliteCalls& calls);

bool isOpen(const IndexFile& index);

// Closes the index for the rest of the run, with the reason kept.
void giveUp(IndexFile& index, std::string trouble);

// Runs SQL on the open index: whether the library took it.
bool runSql(IndexFile& index, std::string_view sql);

// The library's words for the last failure on the index.
std::string lastError(const IndexFile& index);

} // namespace song_index
