#include "formats/sqlite/SqliteDatabase.h"

#include "base/files/Directory.h"
#include "base/folders/TemporaryFolders.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/ReadableException.h"

#include <sqlite3.h>

#include <cstring>
#include <string>

namespace {

const char16_t kDatabaseErrorText[] = u"Database Error (File: '%s'): '%s' (Code:%s)";

TString FromUtf16(const void* text) { return text ? TString(static_cast<const char16_t*>(text)) : TString(); }

TString DatabaseErrorText(const TString& fileName, const TString& message, int code) {
  return FormatWithArguments(TString(kDatabaseErrorText), fileName, message, IntToString(code));
}

// Only white space and comments may follow the statement that was prepared.
bool IsBlankSql(const char* text) {
  for (const char* at = text; *at;) {
    if (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r' || *at == '\f' || *at == '\v' || *at == ';') {
      ++at;
    } else if (at[0] == '-' && at[1] == '-') {
      while (*at && *at != '\n') {
        ++at;
      }
    } else if (at[0] == '/' && at[1] == '*') {
      const char* end = std::strstr(at + 2, "*/");
      if (!end) {
        return true;  // SQLite reads an unterminated comment to the end of the text
      }
      at = end + 2;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

// ---- TSqliteDatabase

TSqliteDatabase::TSqliteDatabase(const TString& path) : mFileName(path) {
  if (!path.IsEmpty()) {
    OpenConnection(true);
  }
}

TSqliteDatabase::~TSqliteDatabase() {
  if (!mConnection) {
    return;
  }
  sqlite3* connection = mConnection;
  mConnection = nullptr;
  if (sqlite3_close(connection) != SQLITE_OK) {
    // Statements are still open: stop what runs, and let SQLite close the connection when the
    // last of them is finalised instead of leaking it.
    sqlite3_interrupt(connection);
    sqlite3_close_v2(connection);
  }
}

bool TSqliteDatabase::Open(const TString& path) {
  mFileName = path;
  return OpenConnection(false);
}

bool TSqliteDatabase::OpenConnection(bool throwOnFailure) {
  sqlite3* connection = nullptr;
  const int code = sqlite3_open16(mFileName.Chars(), &connection);
  if (code != SQLITE_OK) {
    // The handle SQLite gives even for a failed open only carries the error text.
    const TString message = connection ? FromUtf16(sqlite3_errmsg16(connection)) : FromUtf16(u"out of memory");
    sqlite3_close(connection);
    mConnection = nullptr;
    if (throwOnFailure) {
      throw TReadableException(DatabaseErrorText(mFileName, message, code));
    }
    return false;
  }
  mConnection = connection;
  // The file is outside input: nothing it holds may run code or change what the program's
  // statements do (no triggers, no views, no functions called from its schema, no writes to
  // the schema or direct page edits).
  sqlite3_db_config(mConnection, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(mConnection, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(mConnection, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  sqlite3_db_config(mConnection, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  Execute(TString(u"PRAGMA encoding = utf16;"));
  Execute(TString(u"PRAGMA synchronous = NORMAL;"));
  PointTemporaryFilesToInstanceFolder();
  return true;
}

void TSqliteDatabase::PointTemporaryFilesToInstanceFolder() {
  // The folder is a value, never SQL: SQLite quotes it itself (%Q doubles every apostrophe).
  const TString folder = TemporaryDirectory().Path();
  char* sql = sqlite3_mprintf("PRAGMA temp_store_directory=%Q;", folder.CString(TString::kEncodingUtf8));
  if (!sql) {
    return;
  }
  // A folder SQLite refuses leaves its own choice in place; that never fails an open.
  sqlite3_exec(mConnection, sql, nullptr, nullptr, nullptr);
  sqlite3_free(sql);
}

void TSqliteDatabase::Close() {
  if (!mConnection) {
    return;
  }
  sqlite3* connection = mConnection;
  mConnection = nullptr;
  mFileName.Clear();
  const int code = sqlite3_close(connection);
  if (code != SQLITE_OK) {
    const TString message = FromUtf16(sqlite3_errmsg16(connection));
    // The connection is forgotten either way: SQLite closes it with its last statement.
    sqlite3_close_v2(connection);
    throw TReadableException(DatabaseErrorText(mFileName, message, code));
  }
}

void TSqliteDatabase::CheckResult(int code) const {
  if (code == SQLITE_OK) {
    return;
  }
  throw TReadableException(DatabaseErrorText(mFileName, FromUtf16(sqlite3_errmsg16(mConnection)), code));
}

void TSqliteDatabase::Execute(const TString& sql) {
  char* error = nullptr;
  const int code = sqlite3_exec(mConnection, sql.CString(TString::kEncodingUtf8), nullptr, nullptr, &error);
  if (code == SQLITE_OK) {
    return;
  }
  const TString message(error, TString::kEncodingUtf8);
  sqlite3_free(error);
  throw TReadableException(DatabaseErrorText(mFileName, message, code));
}

int TSqliteDatabase::ExecuteScalarInt(const TString& sql) {
  TSqliteStatement statement(*this, sql);
  if (!statement.Step()) {
    throw TReadableException(
        ExpandProductPlaceholders(TString(u"Database Error: ExecuteScalarInt - Query didn't return any results.")));
  }
  const int value = statement.ColumnInt(0);
  statement.Reset();
  return value;
}

int TSqliteDatabase::SetMatchFunction(TSqliteMatchPredicate predicate, void* context) {
  mMatchPredicate = predicate;
  mMatchContext = context;
  // Registered for UTF-8 too: on a file that kept UTF-8 text (made before, or by another
  // program) SQLite would otherwise prefer its own built-in "match", which refuses to run.
  const int code =
      sqlite3_create_function(mConnection, "match", 2, SQLITE_UTF16, this, &CallMatchPredicate, nullptr, nullptr);
  if (code != 0) {
    return code;
  }
  return sqlite3_create_function(mConnection, "match", 2, SQLITE_UTF8, this, &CallMatchPredicate, nullptr, nullptr);
}

void TSqliteDatabase::CallMatchPredicate(sqlite3_context* context, int argumentCount, sqlite3_value** arguments) {
  const auto* database = static_cast<const TSqliteDatabase*>(sqlite3_user_data(context));
  if (!database->mMatchPredicate || argumentCount != 2) {
    sqlite3_result_int(context, 0);
    return;
  }
  // No exception may cross SQLite's C frames: a failing predicate fails the SQL instead.
  try {
    const TString first = FromUtf16(sqlite3_value_text16(arguments[0]));
    const TString second = FromUtf16(sqlite3_value_text16(arguments[1]));
    sqlite3_result_int(context, database->mMatchPredicate(database->mMatchContext, first, second) ? 1 : 0);
  } catch (const TReadableException& exception) {
    sqlite3_result_error16(context, exception.Message().Chars(), -1);
  } catch (...) {
    sqlite3_result_error(context, "match failed", -1);
  }
}

// ---- TSqliteStatement

TSqliteStatement::TSqliteStatement(TSqliteDatabase& database, const TString& sql) : mDatabase(database) {
  const void* tail = nullptr;
  mDatabase.CheckResult(sqlite3_prepare16_v2(mDatabase.Connection(), sql.Chars(), -1, &mStatement, &tail));
  RefuseTrailingStatement(tail, true);
}

TSqliteStatement::TSqliteStatement(TSqliteDatabase& database, const char* utf8Sql) : mDatabase(database) {
  const char* tail = nullptr;
  mDatabase.CheckResult(sqlite3_prepare_v2(mDatabase.Connection(), utf8Sql, -1, &mStatement, &tail));
  RefuseTrailingStatement(tail, false);
}

void TSqliteStatement::RefuseTrailingStatement(const void* tail, bool utf16) {
  if (!tail) {
    return;
  }
  const std::string rest =
      utf16 ? FromUtf16(tail).ToStdString(TString::kEncodingUtf8) : std::string(static_cast<const char*>(tail));
  if (IsBlankSql(rest.c_str())) {
    return;
  }
  sqlite3_finalize(mStatement);
  mStatement = nullptr;
  throw TReadableException(DatabaseErrorText(mDatabase.FileName(),
                                             TString(u"A statement must hold a single SQL statement"), SQLITE_MISUSE));
}

TSqliteStatement::~TSqliteStatement() { sqlite3_finalize(mStatement); }

void TSqliteStatement::BindText(int parameterIndex, const TString& text) {
  mDatabase.CheckResult(sqlite3_bind_text16(mStatement, parameterIndex, text.Chars(),
                                            text.Length() * static_cast<int>(sizeof(char16_t)), SQLITE_TRANSIENT));
}

bool TSqliteStatement::Step() {
  const int code = sqlite3_step(mStatement);
  if (code == SQLITE_ROW) {
    return true;
  }
  FinishStep(code);
  return false;
}

void TSqliteStatement::ExecuteNoResult() {
  const int code = sqlite3_step(mStatement);
  if (code == SQLITE_ROW) {
    // Reset first, so that the statement holds no read lock while the error travels.
    sqlite3_reset(mStatement);
    throw TReadableException(FormatWithArguments(
        TString(u"Database Error (File: %s): 'Expected no result entries'"), mDatabase.FileName()));
  }
  FinishStep(code);
}

void TSqliteStatement::FinishStep(int stepCode) {
  if (stepCode == SQLITE_DONE) {
    mDatabase.CheckResult(sqlite3_reset(mStatement));
    return;
  }
  sqlite3_reset(mStatement);
  mDatabase.CheckResult(stepCode);
}

TString TSqliteStatement::ColumnText(int columnIndex) const {
  return FromUtf16(sqlite3_column_text16(mStatement, columnIndex));
}

int TSqliteStatement::ColumnInt(int columnIndex) const { return sqlite3_column_int(mStatement, columnIndex); }

void TSqliteStatement::Reset() { mDatabase.CheckResult(sqlite3_reset(mStatement)); }

// ---- TSqliteTransaction

TSqliteTransaction::TSqliteTransaction(TSqliteDatabase& database) : mDatabase(database) {
  mDatabase.Execute(TString(u"BEGIN TRANSACTION"));
}

TSqliteTransaction::~TSqliteTransaction() {
  if (mCommitted) {
    return;
  }
  try {
    mDatabase.Execute(TString(u"ROLLBACK TRANSACTION"));
  } catch (const TReadableException&) {
    // Made (and so logged) while this guard unwinds, often for another exception: it must not
    // escape a destructor.
  }
}

void TSqliteTransaction::Commit() {
  mDatabase.Execute(TString(u"COMMIT TRANSACTION"));
  mCommitted = true;
}
