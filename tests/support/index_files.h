#pragma once
// The index as the tests see it: opened by the tests' own connection (the library vorn is
// linked with), SQL run on it as another program would, and a file recorded as vorn records it.

#include "index/index_entries.h"
#include "player/engine/module_file.h"
#include "player/engine/song.h"
#include "player/files/song_records.h"

#include <libopenmpt/libopenmpt.h>

#include <filesystem>
#include <optional>
#include <string>

namespace testing_support {

inline song_index::IndexFile openTestIndex(const std::filesystem::path& path,
                                           song_index::Access access = song_index::Access::readOnly) {
    return song_index::openIndex(path.string(), access, song_index::linkedSqlite());
}

// SQL run on an open index as another program would run it.
using song_index::runSql;

// The SQLite database of path, whatever it holds, outside the index's rules.
struct RawDatabase {
    sqlite3* database = nullptr;
    explicit RawDatabase(const std::filesystem::path& path) {
        sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    }
    ~RawDatabase() { sqlite3_close_v2(database); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;
    bool run(const std::string& sql) const {
        return sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // The first column of the first row, or -1.
    long long number(const std::string& sql) const {
        sqlite3_stmt* statement = nullptr;
        long long value = -1;
        if (sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return value;
    }
};

// The entry of a file in the index at indexPath.
inline std::optional<song_index::Entry> indexedEntry(const std::filesystem::path& indexPath,
                                                     const std::filesystem::path& file) {
    song_index::IndexFile index = openTestIndex(indexPath);
    return song_index::lookUp(index, song_index::keyOf(file.string()));
}

// The module file recorded in the index as vorn records a song it loads.
inline bool recordModule(song_index::IndexFile& index, const std::filesystem::path& file) {
    const player::ModuleFile read = player::readModuleFile(file.string());
    player::SongLoad load = player::loadSong(read.bytes);
    if (!load.song.module) return false;
    player::recordSong(index, file.string(), read.stamp, load.song);
    return song_index::isOpen(index);
}

inline std::string metadataOf(openmpt_module* module, const char* key) {
    const char* text = openmpt_module_get_metadata(module, key);
    std::string copy = text ? text : "";
    openmpt_free_string(text);
    return copy;
}

// The facts as libopenmpt tells them when asked directly, the message's first line given.
inline song_index::Facts decoderFacts(const std::string& bytes, const std::string& messageLine) {
    openmpt_module* module = openmpt_module_create_from_memory2(
        bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, nullptr, nullptr, nullptr,
        nullptr, nullptr);
    song_index::Facts facts;
    if (!module) return facts;
    facts.format = metadataOf(module, "type");
    facts.formatName = metadataOf(module, "type_long");
    facts.tracker = metadataOf(module, "tracker");
    facts.title = metadataOf(module, "title");
    facts.artist = metadataOf(module, "artist");
    facts.messageLine = messageLine;
    facts.channels = openmpt_module_get_num_channels(module);
    facts.orders = openmpt_module_get_num_orders(module);
    facts.patterns = openmpt_module_get_num_patterns(module);
    facts.instruments = openmpt_module_get_num_instruments(module);
    facts.samples = openmpt_module_get_num_samples(module);
    for (int i = 0; i < openmpt_module_get_num_subsongs(module); ++i) {
        openmpt_module_select_subsong(module, i);
        facts.subsongSeconds.push_back(openmpt_module_get_duration_seconds(module));
    }
    openmpt_module_destroy(module);
    return facts;
}

} // namespace testing_support
