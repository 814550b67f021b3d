/*
 * Builds a table of SQLite functions at run time, by opening the shared library and looking up
 * each function by name. The constructor opens the library first and then records in complete
 * whether it opened and every lookup succeeded. The destructor closes the library, so pointers
 * copied from the table must not be called after the object is gone.
 */
#include "index/sqlite_calls.h"

#include <dlfcn.h>

namespace song_index {
namespace {

// The cast takes whatever type the member has, so nothing checks that name and member belong
// together.
template <typename Function>
bool take(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

} // namespace

// The chain stops at the first failure, so calls may be partly filled when complete is false. With
// RTLD_NOW an unresolved symbol fails the opening instead of a later call.
LoadedSqlite::LoadedSqlite() : library(::dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL)) {
    // Every entry point, or none used at all.
    complete =
        library && take(library, "sqlite3_open_v2", calls.open) &&
        take(library, "sqlite3_close_v2", calls.close) && take(library, "sqlite3_exec", calls.exec) &&
        take(library, "sqlite3_prepare_v2", calls.prepare) &&
        take(library, "sqlite3_bind_text", calls.bindText) &&
        take(library, "sqlite3_bind_int64", calls.bindInt64) &&
        take(library, "sqlite3_bind_double", calls.bindDouble) &&
        take(library, "sqlite3_bind_null", calls.bindNull) &&
        take(library, "sqlite3_bind_blob", calls.bindBlob) &&
        take(library, "sqlite3_step", calls.step) && take(library, "sqlite3_reset", calls.reset) &&
        take(library, "sqlite3_column_int64", calls.columnInt64) &&
        take(library, "sqlite3_column_double", calls.columnDouble) &&
        take(library, "sqlite3_column_text", calls.columnText) &&
        take(library, "sqlite3_column_type", calls.columnType) &&
        take(library, "sqlite3_column_blob", calls.columnBlob) &&
        take(library, "sqlite3_column_bytes", calls.columnBytes) &&
        take(library, "sqlite3_finalize", calls.finalize) &&
        take(library, "sqlite3_errmsg", calls.errorMessage) &&
        take(library, "sqlite3_busy_timeout", calls.busyTimeout) &&
        take(library, "sqlite3_db_readonly", calls.readOnly) &&
        take(library, "sqlite3_db_config", calls.configure);
}

LoadedSqlite::~LoadedSqlite() {
    if (library) ::dlclose(library);
}

} // namespace song_index
