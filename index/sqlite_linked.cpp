/*
 * Hands out one shared table of SQLite functions, taken from the library the program is linked
 * with.
 */
#include "index/sqlite_calls.h"

namespace song_index {

const SqliteCalls& linkedSqlite() {
    // Filled by position, so the order must follow the members' declaration: sqlite3_step,
    // sqlite3_reset and sqlite3_finalize share one signature, and a swap among them would still
    // compile.
    static const SqliteCalls calls{
        sqlite3_open_v2,      sqlite3_close_v2,      sqlite3_exec,         sqlite3_prepare_v2,
        sqlite3_bind_text,    sqlite3_bind_int64,    sqlite3_bind_double,  sqlite3_bind_null,
        sqlite3_bind_blob,    sqlite3_step,          sqlite3_reset,        sqlite3_column_int64,
        sqlite3_column_double, sqlite3_column_text,  sqlite3_column_type,  sqlite3_column_blob,
        sqlite3_column_bytes, sqlite3_finalize,      sqlite3_errmsg,       sqlite3_busy_timeout,
        sqlite3_db_readonly,  sqlite3_db_config};
    return calls;
}

} // namespace song_index
