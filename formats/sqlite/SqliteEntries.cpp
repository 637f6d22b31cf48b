// The entry points of SQLite that the database calls, defined here as forwarders to the library
// opened by the first of those calls (see base/platform/OptionalLibrary.h): a host's scan of
// the plug-in never opens a database, while the library would otherwise be mapped and
// relocated at every load. The plug-in library links with --as-needed (shell/CMakeLists.txt),
// so the library these forwarders replace is not named among those the loader maps with it. A
// program that calls SQLite itself still links it; these calls then reach the same loaded
// library. Without the library, the calls that answer a result code answer SQLITE_ERROR, the
// others null or zero.

#include "base/platform/OptionalLibrary.h"

#include <sqlite3.h>

#include <cstdarg>

// Result, name, parameters, arguments. The formatting and the connection settings, which take
// lists of values, are forwarded on their own below.
#define LUMBO_SQLITE_FUNCTIONS(X) \
  X(int, sqlite3_column_int, (sqlite3_stmt * a0, int a1), (a0, a1)) \
  X(const void *, sqlite3_column_text16, (sqlite3_stmt * a0, int a1), (a0, a1)) \
  X(const void *, sqlite3_errmsg16, (sqlite3 * a0), (a0)) \
  X(void, sqlite3_free, (void * a0), (a0)) \
  X(void, sqlite3_interrupt, (sqlite3 * a0), (a0)) \
  X(void, sqlite3_result_error, (sqlite3_context * a0, const char * a1, int a2), (a0, a1, a2)) \
  X(void, sqlite3_result_error16, (sqlite3_context * a0, const void * a1, int a2), (a0, a1, a2)) \
  X(void, sqlite3_result_int, (sqlite3_context * a0, int a1), (a0, a1)) \
  X(void *, sqlite3_user_data, (sqlite3_context * a0), (a0)) \
  X(const void *, sqlite3_value_text16, (sqlite3_value * a0), (a0))

#define LUMBO_SQLITE_RESULT_CODE_FUNCTIONS(X) \
  X(int, sqlite3_bind_text16, (sqlite3_stmt * a0, int a1, const void * a2, int a3, void (*a4) (void *)), (a0, a1, a2, a3, a4)) \
  X(int, sqlite3_close, (sqlite3 * a0), (a0)) \
  X(int, sqlite3_close_v2, (sqlite3 * a0), (a0)) \
  X(int, sqlite3_create_function, (sqlite3 * a0, const char * a1, int a2, int a3, void * a4, void (*a5) (sqlite3_context *, int, sqlite3_value **), void (*a6) (sqlite3_context *, int, sqlite3_value **), void (*a7) (sqlite3_context *)), (a0, a1, a2, a3, a4, a5, a6, a7)) \
  X(int, sqlite3_exec, (sqlite3 * a0, const char * a1, int (*a2) (void *, int, char **, char **), void * a3, char ** a4), (a0, a1, a2, a3, a4)) \
  X(int, sqlite3_finalize, (sqlite3_stmt * a0), (a0)) \
  X(int, sqlite3_open16, (const void * a0, sqlite3 ** a1), (a0, a1)) \
  X(int, sqlite3_prepare16_v2, (sqlite3 * a0, const void * a1, int a2, sqlite3_stmt ** a3, const void ** a4), (a0, a1, a2, a3, a4)) \
  X(int, sqlite3_prepare_v2, (sqlite3 * a0, const char * a1, int a2, sqlite3_stmt ** a3, const char ** a4), (a0, a1, a2, a3, a4)) \
  X(int, sqlite3_reset, (sqlite3_stmt * a0), (a0)) \
  X(int, sqlite3_step, (sqlite3_stmt * a0), (a0))

namespace {

struct TSqliteEntries {
  TSqliteEntries() {
    LUMBO_OPTIONAL_LOOK_UP_IN(mLibrary, LUMBO_SQLITE_FUNCTIONS)
    LUMBO_OPTIONAL_LOOK_UP_IN(mLibrary, LUMBO_SQLITE_RESULT_CODE_FUNCTIONS)
    mLibrary.LookUp(sqlite3_vmprintf, "sqlite3_vmprintf");
    mLibrary.LookUp(sqlite3_db_config, "sqlite3_db_config");
  }

  TOptionalLibrary mLibrary{"libsqlite3.so.0"};
  LUMBO_SQLITE_FUNCTIONS(LUMBO_OPTIONAL_ENTRY_POINT)
  LUMBO_SQLITE_RESULT_CODE_FUNCTIONS(LUMBO_OPTIONAL_ENTRY_POINT)
  decltype(&::sqlite3_vmprintf) sqlite3_vmprintf = nullptr;
  decltype(&::sqlite3_db_config) sqlite3_db_config = nullptr;
};

// Opened by the first call.
LUMBO_OPTIONAL_ENTRIES(TSqliteEntries)

}  // namespace

#define LUMBO_SQLITE_RESULT_CODE_FORWARDER(result, name, parameters, arguments) \
  result name parameters { return OptionalEntry(OptionalEntries().name, SQLITE_ERROR) arguments; }
extern "C" {
LUMBO_SQLITE_FUNCTIONS(LUMBO_OPTIONAL_FORWARDER)
LUMBO_SQLITE_RESULT_CODE_FUNCTIONS(LUMBO_SQLITE_RESULT_CODE_FORWARDER)

char* sqlite3_mprintf(const char* format, ...) {
  const auto print = OptionalEntries().sqlite3_vmprintf;
  if (!print) {
    return nullptr;
  }
  va_list list;
  va_start(list, format);
  char* text = print(format, list);
  va_end(list);
  return text;
}

// The values each setting takes: the schema name (a text), the lookaside memory (a buffer, its
// slot size and count), or else a switch and where its new state goes.
int sqlite3_db_config(sqlite3* connection, int setting, ...) {
  const auto configure = OptionalEntries().sqlite3_db_config;
  if (!configure) {
    return SQLITE_ERROR;
  }
  va_list list;
  va_start(list, setting);
  int code;
  if (setting == SQLITE_DBCONFIG_MAINDBNAME) {
    const char* name = va_arg(list, const char*);
    code = configure(connection, setting, name);
  } else if (setting == SQLITE_DBCONFIG_LOOKASIDE) {
    void* buffer = va_arg(list, void*);
    const int slotSize = va_arg(list, int);
    const int slotCount = va_arg(list, int);
    code = configure(connection, setting, buffer, slotSize, slotCount);
  } else {
    const int value = va_arg(list, int);
    int* state = va_arg(list, int*);
    code = configure(connection, setting, value, state);
  }
  va_end(list);
  return code;
}
}
#undef LUMBO_SQLITE_RESULT_CODE_FORWARDER
