#include "index/index_file.h"

#include "platform/file_system/whole_file.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace song_index {
namespace {

// Long enough for another vorn's write of one entry (a millisecond or so), short enough that
// a song loaded ahead while another one plays is not held past the sound the device has
// (about 150 ms) while another process keeps the index locked.
constexpr int busyMilliseconds = 50;

// The step from each version to the next: steps[v] makes version v + 1 of version v.
constexpr std::string_view steps[] = {
    // Each subsong's length in seconds as 8-byte doubles in their order (index_entries.cpp);
    // loudness NULL until it is measured.
    "CREATE TABLE songs ("
    " path TEXT PRIMARY KEY,"
    " size INTEGER NOT NULL, modified_ns INTEGER NOT NULL, inode INTEGER NOT NULL,"
    " format TEXT NOT NULL, format_name TEXT NOT NULL, tracker TEXT NOT NULL,"
    " title TEXT NOT NULL, artist TEXT NOT NULL, message_line TEXT NOT NULL,"
    " channels INTEGER NOT NULL, orders INTEGER NOT NULL, patterns INTEGER NOT NULL,"
    " instruments INTEGER NOT NULL, samples INTEGER NOT NULL,"
    " subsong_seconds BLOB NOT NULL, loudness REAL"
    ") WITHOUT ROWID;",
    // The sample peak beside the loudness, which levelling keeps under its ceiling.
    "ALTER TABLE songs ADD COLUMN peak REAL;",
};
static_assert(std::size(steps) == schemaVersion);

// Two vorns switching a new file to WAL at once: each holds a read lock that the other's
// switch needs gone, and the library tells one of them at once, without waiting, to try
// again.
bool runRetried(IndexFile& index, std::string_view sql) {
    for (int attempt = 0;; ++attempt) {
        const int result =
            index.calls->exec(index.database, std::string(sql).c_str(), nullptr, nullptr, nullptr);
        if (result != SQLITE_BUSY || attempt == 10) return result == SQLITE_OK;
        ::usleep(20000);
    }
}

// -1 where it cannot be read (not a database, locked, unreadable).
int versionOf(IndexFile& index) {
    sqlite3_stmt* statement = nullptr;
    if (index.calls->prepare(index.database, "PRAGMA user_version", -1, &statement, nullptr) !=
        SQLITE_OK)
        return -1;
    const int version = index.calls->step(statement) == SQLITE_ROW
                            ? static_cast<int>(index.calls->columnInt64(statement, 0))
                            : -1;
    index.calls->finalize(statement);
    return version;
}

// The folder and those above it, made for the user alone where they are missing.
bool makeFolders(const std::string& path, std::string& trouble) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) continue;
        trouble = "its folder cannot be made: " + std::string(std::strerror(errno));
        return false;
    }
    return true;
}

// Brings an older schema up to date in one write transaction, so that of two vorns starting
// at once only one makes the steps and the other finds them made.
void upgrade(IndexFile& index) {
    if (!runSql(index, "BEGIN IMMEDIATE")) {
        giveUp(index, "it cannot be written: " + lastError(index));
        return;
    }
    const int version = versionOf(index);
    bool done = version >= 0;
    for (int step = version; done && step < schemaVersion; ++step)
        done = runSql(index, steps[static_cast<std::size_t>(step)]);
    done = done && runSql(index, "PRAGMA user_version = " + std::to_string(schemaVersion)) &&
           runSql(index, "COMMIT");
    if (!done) {
        const std::string why = lastError(index);
        runSql(index, "ROLLBACK");
        giveUp(index, "its tables cannot be made: " + why);
    }
}

// The file at the end of the links that the kernel's protected-symlink rule would follow, for
// the folder and then the file; empty, with the trouble said, where a link is refused.
std::string followedPath(IndexFile& index) {
    const std::size_t slash = index.path.rfind('/');
    const platform::WriteTarget folder = platform::writeTargetOf(index.path.substr(0, slash));
    const platform::WriteTarget file =
        folder.linkRefused ? folder : platform::writeTargetOf(folder.path + index.path.substr(slash));
    if (!file.linkRefused) return file.path;
    index.trouble = "another user's link in a shared folder leads to it";
    return {};
}

} // namespace

IndexFile::IndexFile(IndexFile&& other) noexcept
    : calls(other.calls), database(std::exchange(other.database, nullptr)),
      path(std::move(other.path)), trouble(std::move(other.trouble)) {}

IndexFile& IndexFile::operator=(IndexFile&& other) noexcept {
    if (this != &other) {
        if (database) calls->close(database);
        calls = other.calls;
        database = std::exchange(other.database, nullptr);
        path = std::move(other.path);
        trouble = std::move(other.trouble);
    }
    return *this;
}

IndexFile::~IndexFile() {
    if (database) calls->close(database);
}

bool isOpen(const IndexFile& index) {
    return index.database != nullptr;
}

void giveUp(IndexFile& index, std::string trouble) {
    if (index.database) index.calls->close(index.database);
    index.database = nullptr;
    index.trouble = std::move(trouble);
}

bool runSql(IndexFile& index, std::string_view sql) {
    return index.calls->exec(index.database, std::string(sql).c_str(), nullptr, nullptr, nullptr) ==
           SQLITE_OK;
}

std::string lastError(const IndexFile& index) {
    return index.database ? index.calls->errorMessage(index.database) : "";
}

IndexFile openIndex(const std::string& path, Access access, const SqliteCalls& calls) {
    IndexFile index;
    index.calls = &calls;
    index.path = path;
    if (path.empty()) {
        index.trouble = "neither XDG_CACHE_HOME nor HOME names a folder for it";
        return index;
    }
    const bool readOnly = access == Access::readOnly;
    if (!readOnly && !makeFolders(path, index.trouble)) return index;
    const std::string file = followedPath(index);
    if (file.empty()) return index;
    // The links are followed above, by the rule; one put in the file's place since is not.
    const int flags = SQLITE_OPEN_NOFOLLOW |
                      (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    const int opened = calls.open(file.c_str(), &index.database, flags, nullptr);
    if (opened != SQLITE_OK) {
        giveUp(index, "it cannot be opened: " + lastError(index));
        return index;
    }
    calls.busyTimeout(index.database, busyMilliseconds);
    if (readOnly) {
        // The loader reads a page's entries and no more: the connection's own allocator of
        // small blocks would take more memory than the reads.
        calls.configure(index.database, SQLITE_DBCONFIG_LOOKASIDE, nullptr, 0, 0);
        if (versionOf(index) != schemaVersion) giveUp(index, "its version is not this loader's");
        return index;
    }
    if (calls.readOnly(index.database, "main") == 1) {
        giveUp(index, "it is read-only");
        return index;
    }
    // Looked at before anything is written: a later vorn's index stays as that vorn left it.
    const int version = versionOf(index);
    if (version < 0) {
        giveUp(index, "it cannot be read: " + lastError(index));
    } else if (version > schemaVersion) {
        giveUp(index, "a later vorn wrote it (version " + std::to_string(version) + ")");
    } else if (!runRetried(index, "PRAGMA journal_mode = WAL") ||
               !runSql(index, "PRAGMA synchronous = NORMAL")) {
        // Each commit is then one write to the log, and readers never wait for a writer.
        giveUp(index, "it cannot be read: " + lastError(index));
    } else if (version < schemaVersion) {
        upgrade(index);
    }
    return index;
}

} // namespace song_index
