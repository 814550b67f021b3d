#pragma once
// The entry points of libsqlite3 that the index uses, as one table: vorn fills it from the
// library it is linked with, the loader from the library it loads once an index exists.

#include <sqlite3.h>

namespace song_index {

struct SqliteCalls {
    decltype(&sqlite3_open_v2) open = nullptr;
    decltype(&sqlite3_close_v2) close = nullptr;
    decltype(&sqlite3_exec) exec = nullptr;
    decltype(&sqlite3_prepare_v2) prepare = nullptr;
    decltype(&sqlite3_bind_text) bindText = nullptr;
    decltype(&sqlite3_bind_int64) bindInt64 = nullptr;
    decltype(&sqlite3_bind_double) bindDouble = nullptr;
    decltype(&sqlite3_bind_null) bindNull = nullptr;
    decltype(&sqlite3_bind_blob) bindBlob = nullptr;
    decltype(&sqlite3_step) step = nullptr;
    decltype(&sqlite3_reset) reset = nullptr;
    decltype(&sqlite3_column_int64) columnInt64 = nullptr;
    decltype(&sqlite3_column_double) columnDouble = nullptr;
    decltype(&sqlite3_column_text) columnText = nullptr;
    decltype(&sqlite3_column_type) columnType = nullptr;
    decltype(&sqlite3_column_blob) columnBlob = nullptr;
    decltype(&sqlite3_column_bytes) columnBytes = nullptr;
    decltype(&sqlite3_finalize) finalize = nullptr;
    decltype(&sqlite3_errmsg) errorMessage = nullptr;
    decltype(&sqlite3_busy_timeout) busyTimeout = nullptr;
    decltype(&sqlite3_db_readonly) readOnly = nullptr;
    decltype(&sqlite3_db_config) configure = nullptr;
};

// The library vorn is linked with.
const SqliteCalls& linkedSqlite();

// libsqlite3.so.0 loaded while this lives, so that a process that looks into the index now and
// then maps it only then; complete is false when it cannot be loaded or lacks an entry point.
struct LoadedSqlite {
    void* library = nullptr;
    SqliteCalls calls;
    bool complete = false;

    LoadedSqlite();
    ~LoadedSqlite();
    LoadedSqlite(const LoadedSqlite&) = delete;
    LoadedSqlite& operator=(const LoadedSqlite&) = delete;
};

} // namespace song_index
