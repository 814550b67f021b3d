/*
 * Turns Entry records into rows of the songs table and back, and makes the keys and stamps by
 * which rows are found and judged. A lookup binds each key to one prepared select and builds an
 * Entry from the row; a store binds every field of each entry to one prepared replace. Both reach
 * SQLite through the index's table of calls and wrap their batch in one transaction. The order of
 * columns in the two SQL texts ties everything together, since reading and binding go by position.
 * A failed read leaves the index open, while a failed write closes it.
 */
#include "index/index_entries.h"

#include <bit>
#include <climits>
#include <cstdint>
#include <numeric>
#include <unistd.h>

namespace song_index {
namespace {

// entryOf reads these by position from 0: size is 0, subsong_seconds 14, peak 16. The path is left
// out because the caller already has it as the key.
constexpr const char* selectEntry =
    "SELECT size, modified_ns, inode, format, format_name, tracker, title, artist, message_line,"
    " channels, orders, patterns, instruments, samples, subsong_seconds, loudness, peak"
    " FROM songs WHERE path = ?1";
// Parameters count from 1 and path comes first, so a column's number here is two above its number
// in selectEntry: loudness is 15 there and 17 here.
constexpr const char* replaceEntry =
    "INSERT OR REPLACE INTO songs (path, size, modified_ns, inode, format, format_name, tracker,"
    " title, artist, message_line, channels, orders, patterns, instruments, samples,"
    " subsong_seconds, loudness, peak) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12,"
    " ?13, ?14, ?15, ?16, ?17, ?18)";

// A prepared statement, finalized when it goes.
struct Statement {
    const SqliteCalls* calls;
    // Null when the prepare failed; users test it before stepping, and finalizing null does
    // nothing.
    sqlite3_stmt* statement = nullptr;
    Statement(IndexFile& index, const char* sql) : calls(index.calls) {
        if (calls->prepare(index.database, sql, -1, &statement, nullptr) != SQLITE_OK)
            statement = nullptr;
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { calls->finalize(statement); }
};

// Each subsong's length as 8 bytes of its double, least significant first: exact, and read
// back without parsing numbers (whose library routine would bring the maths library into the
// loader).
std::string secondsBytes(const std::vector<double>& seconds) {
    std::string bytes;
    for (const double value : seconds) {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        // For example, 1.0 has the bits 0x3ff0000000000000 and becomes six zero bytes, then f0,
        // then 3f.
        for (int shift = 0; shift < 64; shift += 8)
            bytes.push_back(static_cast<char>((bits >> shift) & 0xff));
    }
    return bytes;
}

// The inverse of secondsBytes. An empty blob comes back as a null pointer and gives an empty list;
// a tail shorter than 8 bytes is ignored, so 20 bytes give two values.
std::vector<double> secondsOf(const SqliteCalls& calls, sqlite3_stmt* row, int column) {
    const auto* bytes = static_cast<const unsigned char*>(calls.columnBlob(row, column));
    const auto size = static_cast<std::size_t>(calls.columnBytes(row, column));
    std::vector<double> seconds;
    for (std::size_t at = 0; bytes && at + 8 <= size; at += 8) {
        std::uint64_t bits = 0;
        // From the last byte down, so that byte 0 ends up lowest.
        for (int i = 7; i >= 0; --i)
            bits = bits << 8 | bytes[at + static_cast<std::size_t>(i)];
        seconds.push_back(std::bit_cast<double>(bits));
    }
    return seconds;
}

// Copies the text, since SQLite's pointer lasts only until the statement is stepped, reset or
// finalized. NULL becomes an empty string.
std::string textOf(const SqliteCalls& calls, sqlite3_stmt* statement, int column) {
    const unsigned char* text = calls.columnText(statement, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

int intOf(const SqliteCalls& calls, sqlite3_stmt* statement, int column) {
    return static_cast<int>(calls.columnInt64(statement, column));
}

// Needs a statement whose last step returned SQLITE_ROW.
Entry entryOf(const SqliteCalls& calls, sqlite3_stmt* row, const std::string& key) {
    Entry entry;
    entry.path = key;
    // SQLite integers are signed, so store casts the inode to signed and this cast restores the
    // same bits, even for one of 2^63 or more.
    entry.stamp = {calls.columnInt64(row, 0), calls.columnInt64(row, 1),
                   static_cast<std::uint64_t>(calls.columnInt64(row, 2))};
    Facts& facts = entry.facts;
    facts.format = textOf(calls, row, 3);
    facts.formatName = textOf(calls, row, 4);
    facts.tracker = textOf(calls, row, 5);
    facts.title = textOf(calls, row, 6);
    facts.artist = textOf(calls, row, 7);
    facts.messageLine = textOf(calls, row, 8);
    facts.channels = intOf(calls, row, 9);
    facts.orders = intOf(calls, row, 10);
    facts.patterns = intOf(calls, row, 11);
    facts.instruments = intOf(calls, row, 12);
    facts.samples = intOf(calls, row, 13);
    facts.subsongSeconds = secondsOf(calls, row, 14);
    // A NULL would read as 0.0, a possible measurement, so the type is asked first.
    if (calls.columnType(row, 15) != SQLITE_NULL) facts.loudness = calls.columnDouble(row, 15);
    if (calls.columnType(row, 16) != SQLITE_NULL) facts.peak = calls.columnDouble(row, 16);
    return entry;
}

bool bindText(const SqliteCalls& calls, sqlite3_stmt* statement, int at, const std::string& text) {
    return calls.bindText(statement, at, text.c_str(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT) == SQLITE_OK;
}

// The copy that SQLITE_TRANSIENT asks for is needed: store passes a temporary that is gone before
// the step. An empty string's data() is not null, so no subsongs bind as an empty blob, not as
// NULL, which the column refuses.
bool bindBlob(const SqliteCalls& calls, sqlite3_stmt* statement, int at, const std::string& bytes) {
    return calls.bindBlob(statement, at, bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT) == SQLITE_OK;
}

} // namespace

// By hand, not through std::filesystem: the loader, which shares this, would otherwise carry
// the C++ library's file system and locale code.
std::string keyOf(std::string_view path) {
    std::string whole;
    if (!path.starts_with('/')) {
        char folder[PATH_MAX];
        if (::getcwd(folder, sizeof folder)) whole = folder;
    }
    // The added slash may double one ("//a"), which is harmless because empty parts are dropped
    // below.
    whole.append("/").append(path);
    std::vector<std::string_view> parts;
    for (std::size_t start = 0; start < whole.size();) {
        // The last part has no slash after it; the cap at the size then ends the loop.
        const std::size_t end = std::min(whole.find('/', start), whole.size());
        const std::string_view part = std::string_view(whole).substr(start, end - start);
        if (part == "..") {
            // At the root, ".." stays there: "/../a" becomes "/a".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string key;
    for (const std::string_view part : parts)
        key.append("/").append(part);
    return key.empty() ? "/" : key;
}

Stamp stampOf(const struct stat& status) {
    return {status.st_size, status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec,
            status.st_ino};
}

bool holds(const Stamp& indexed, const Stamp& now) {
    // Unlike Stamp's ==, this leaves out the inode: a changed inode alone does not make an entry
    // stale.
    return indexed.size == now.size && indexed.modifiedNanoseconds == now.modifiedNanoseconds;
}

double songSeconds(const Facts& facts) {
    // The 0.0 makes the sum a double; a plain 0 would cut it to whole numbers at each step.
    return std::accumulate(facts.subsongSeconds.begin(), facts.subsongSeconds.end(), 0.0);
}

// The result runs parallel to keys, entries[i] belonging to keys[i], and stays empty where no row
// was found.
std::vector<std::optional<Entry>> lookUp(IndexFile& index, const std::vector<std::string>& keys) {
    std::vector<std::optional<Entry>> entries(keys.size());
    if (!isOpen(index) || keys.empty()) return entries;
    const SqliteCalls& calls = *index.calls;
    // One read transaction for them all: one look at the log, not one per key.
    runSql(index, "BEGIN");
    {
        // The inner block finalizes the statement before the transaction ends.
        Statement select(index, selectEntry);
        for (std::size_t i = 0; select.statement && i < keys.size(); ++i) {
            // A statement that has been stepped takes new bindings only after a reset.
            calls.reset(select.statement);
            if (!bindText(calls, select.statement, 1, keys[i])) break;
            // The path is the primary key, so one step finds the only possible row.
            if (calls.step(select.statement) == SQLITE_ROW)
                entries[i] = entryOf(calls, select.statement, keys[i]);
        }
    }
    runSql(index, "COMMIT");
    return entries;
}

std::optional<Entry> lookUp(IndexFile& index, const std::string& key) {
    return lookUp(index, std::vector<std::string>{key}).front();
}

bool store(IndexFile& index, const std::vector<Entry>& entries) {
    if (!isOpen(index)) return false;
    if (entries.empty()) return true;
    const SqliteCalls& calls = *index.calls;
    // One transaction for them all: one write of the log, and another writer waits once.
    bool stored = runSql(index, "BEGIN IMMEDIATE");
    if (stored) {
        Statement replace(index, replaceEntry);
        sqlite3_stmt* s = replace.statement;
        for (auto entry = entries.begin(); stored && entry != entries.end(); ++entry) {
            const Facts& facts = entry->facts;
            // The chain stops at the first failure, beginning with a statement that was not
            // prepared. A reset keeps old bindings, so missing loudness and peak are bound as NULL
            // explicitly; otherwise the previous entry's values would be written again.
            stored = s && calls.reset(s) == SQLITE_OK && bindText(calls, s, 1, entry->path) &&
                     calls.bindInt64(s, 2, entry->stamp.size) == SQLITE_OK &&
                     calls.bindInt64(s, 3, entry->stamp.modifiedNanoseconds) == SQLITE_OK &&
                     calls.bindInt64(s, 4, static_cast<sqlite3_int64>(entry->stamp.inode)) ==
                         SQLITE_OK &&
                     bindText(calls, s, 5, facts.format) && bindText(calls, s, 6, facts.formatName) &&
                     bindText(calls, s, 7, facts.tracker) && bindText(calls, s, 8, facts.title) &&
                     bindText(calls, s, 9, facts.artist) && bindText(calls, s, 10, facts.messageLine) &&
                     calls.bindInt64(s, 11, facts.channels) == SQLITE_OK &&
                     calls.bindInt64(s, 12, facts.orders) == SQLITE_OK &&
                     calls.bindInt64(s, 13, facts.patterns) == SQLITE_OK &&
                     calls.bindInt64(s, 14, facts.instruments) == SQLITE_OK &&
                     calls.bindInt64(s, 15, facts.samples) == SQLITE_OK &&
                     bindBlob(calls, s, 16, secondsBytes(facts.subsongSeconds)) &&
                     (facts.loudness ? calls.bindDouble(s, 17, *facts.loudness)
                                     : calls.bindNull(s, 17)) == SQLITE_OK &&
                     (facts.peak ? calls.bindDouble(s, 18, *facts.peak) : calls.bindNull(s, 18)) ==
                         SQLITE_OK &&
                     calls.step(s) == SQLITE_DONE;
        }
    }
    stored = stored && runSql(index, "COMMIT");
    if (!stored) {
        // Taken before the rollback, which would replace the message, and before giveUp closes the
        // database.
        const std::string why = "it cannot be written: " + lastError(index);
        // The result is ignored: where BEGIN itself failed there is nothing to roll back.
        runSql(index, "ROLLBACK");
        giveUp(index, why);
    }
    return stored;
}

bool store(IndexFile& index, const Entry& entry) {
    return store(index, std::vector<Entry>{entry});
}

} // namespace song_index
