#pragma once

// A thin object layer over SQLite for the plug-in host's cache files: a database that opens a
// file and sets the connection up, statements with text binding and stepping, a transaction
// guard, one-line execution, and the SQL function "match" whose comparison the caller gives.
//
// Every SQLite failure throws TReadableException "Database Error (File: '<file>'): '<SQLite's
// text>' (Code:<code>)" and leaves the objects usable: a statement stays prepared, a database
// stays open.
//
// Outside text never becomes SQL: values are bound to parameters, a statement is prepared only
// from a single SQL statement (text behind it is refused), and the temporary-file folder
// reaches SQLite quoted by SQLite itself.
//
// No locking: a database and its statements are used by one thread at a time. Statements and
// transactions end before their database closes.

#include "base/text/String.h"

struct sqlite3;
struct sqlite3_context;
struct sqlite3_stmt;
struct sqlite3_value;

// The comparison behind the SQL function "match": its context and the two arguments.
using TSqliteMatchPredicate = bool (*)(void* context, const TString& first, const TString& second);

class TSqliteDatabase {
public:
  // A non-empty path is opened at once; a failure throws.
  explicit TSqliteDatabase(const TString& path = TString());
  // Closes quietly: a close that fails (statements still open) interrupts the connection and
  // leaves it to SQLite to close once its last statement is finalised.
  ~TSqliteDatabase();
  TSqliteDatabase(const TSqliteDatabase&) = delete;
  TSqliteDatabase& operator=(const TSqliteDatabase&) = delete;

  // Stores the path and opens the file (UTF-16 text, synchronous NORMAL, temporary files in the
  // instance's temporary folder), defensively: triggers and views off, the schema untrusted.
  // False when SQLite cannot open it; a failing set-up statement still throws.
  bool Open(const TString& path);
  // Nothing without a connection. Else forgets the connection and the file name and closes; a
  // failing close throws (its text then names no file).
  void Close();
  bool IsOpen() const { return mConnection != nullptr; }
  const TString& FileName() const { return mFileName; }

  // Runs the program's own SQL, one or more statements; a failure throws with the text SQLite
  // gave for it.
  void Execute(const TString& sql);
  // The first column of the first row as an integer. A query without rows throws "Database
  // Error: ExecuteScalarInt - Query didn't return any results.".
  int ExecuteScalarInt(const TString& sql);

  // Registers "match" (2 arguments, UTF-16 text) with this database as its user data; the
  // function answers 1 or 0 from the predicate, and 0 for every pair while there is none.
  // Returns SQLite's result code.
  int SetMatchFunction(TSqliteMatchPredicate predicate, void* context = nullptr);

  // Throws the readable database error for every code but 0.
  void CheckResult(int code) const;
  sqlite3* Connection() const { return mConnection; }

private:
  // The C function behind "match": reads the predicate through the user data.
  static void CallMatchPredicate(sqlite3_context* context, int argumentCount, sqlite3_value** arguments);
  bool OpenConnection(bool throwOnFailure);
  void PointTemporaryFilesToInstanceFolder();

  sqlite3* mConnection = nullptr;
  TSqliteMatchPredicate mMatchPredicate = nullptr;
  void* mMatchContext = nullptr;
  TString mFileName;
};

class TSqliteStatement {
public:
  // Prepares a single SQL statement (UTF-16 or UTF-8 text); a failing prepare, and text behind
  // the statement, throw.
  TSqliteStatement(TSqliteDatabase& database, const TString& sql);
  TSqliteStatement(TSqliteDatabase& database, const char* utf8Sql);
  // Finalises the statement.
  ~TSqliteStatement();
  TSqliteStatement(const TSqliteStatement&) = delete;
  TSqliteStatement& operator=(const TSqliteStatement&) = delete;

  // Binds the text to the parameter (1-based); SQLite keeps its own copy.
  void BindText(int parameterIndex, const TString& text);
  // True when a row is available. When the statement is done it is reset for the next run and
  // false is returned; a failure resets it and throws.
  bool Step();
  // Steps once and requires that no row comes back: a row throws "Database Error (File:
  // <file>): 'Expected no result entries'" (the statement is reset first).
  void ExecuteNoResult();
  // Columns of the current row (0-based); NULL gives the empty string and 0.
  TString ColumnText(int columnIndex) const;
  int ColumnInt(int columnIndex) const;
  // Back to the start; the bindings stay.
  void Reset();

private:
  void RefuseTrailingStatement(const void* tail, bool utf16);
  // After a step that gave no row: a finished statement is reset for its next run, a failure
  // resets it and throws.
  void FinishStep(int stepCode);

  TSqliteDatabase& mDatabase;
  sqlite3_stmt* mStatement = nullptr;
};

// A transaction as a scope: begun at construction, ended by Commit or rolled back when the
// guard is destroyed first, also while an exception passes. A rollback that fails then is
// logged, never thrown.
class TSqliteTransaction {
public:
  explicit TSqliteTransaction(TSqliteDatabase& database);
  ~TSqliteTransaction();
  TSqliteTransaction(const TSqliteTransaction&) = delete;
  TSqliteTransaction& operator=(const TSqliteTransaction&) = delete;

  void Commit();
  bool IsCommitted() const { return mCommitted; }

private:
  TSqliteDatabase& mDatabase;
  bool mCommitted = false;
};
