/*
 * Exercises the SQLite wrapper on real database files: opening and closing, prepared statements,
 * transactions and the SQL function match. The fixture creates the system globals first, because
 * opening a database takes its temporary folder from them. A test then opens the database, runs
 * statements against it and mostly checks results through ExecuteScalarInt. Failures are compared
 * as complete message texts, so the wording and SQLite's result codes are part of what is checked.
 * Several tests depend on destruction order, since statements and transaction guards do their last
 * work in destructors.
 */
#include "formats/sqlite/SqliteDatabase.h"

#include "base/folders/TemporaryFolders.h"
#include "base/globals/GlobalStorage.h"
#include "base/instance/SystemGlobals.h"
#include "base/text/String.h"

#include "tests/formats/FormatsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A database file in a fresh folder, with the instance's system globals (which hold its
// temporary folder) alive for the test.
class SqliteDatabaseTest : public ::testing::Test {
protected:
  // The instance has to exist before its temporary folder path can be set. Writing the file "keep"
  // is what makes that folder exist on disk.
  void SetUp() override {
    TSystemGlobals::CreateInstance()->OnCreated();
    mFolder.WriteText("temporary/keep", "");
    TSystemGlobals::Instance()->mTemporaryFolderPath = mFolder.Path("temporary/");
  }
  // Runs after the locals of the test body are destroyed, so the databases of a test are closed
  // while the globals are still alive.
  void TearDown() override {
    TSystemGlobals::DestroyInstance();
    ClearGlobalStorageRegistrations();
  }

  TString DatabasePath() const { return mFolder.Path("cache.db"); }
  // The form of an error that carries a SQLite result code, for example 1 for a general error or
  // 19 for a violated constraint. The wrapper's own refusals without a code look different and are
  // spelled out where they are expected.
  std::string DatabaseError(const std::string& message, int code) const {
    return "Database Error (File: '" + Utf8(DatabasePath()) + "'): '" + message + "' (Code:" + std::to_string(code) + ")";
  }
  // The values of one text column, read through Step and ColumnText.
  std::vector<std::string> Column(TSqliteDatabase& database, const char* sql) {
    TSqliteStatement statement(database, TString(sql));
    std::vector<std::string> values;
    while (statement.Step()) {
      values.push_back(Utf8(statement.ColumnText(0)));
    }
    return values;
  }

  TTempFolder mFolder;
};

// A default constructed database has no connection, and closing it must do nothing.
TEST_F(SqliteDatabaseTest, EmptyPathOpensNothing) {
  TSqliteDatabase database;
  EXPECT_FALSE(database.IsOpen());
  EXPECT_EQ(database.FileName(), u"");
  EXPECT_NO_THROW(database.Close());
}

TEST_F(SqliteDatabaseTest, TheShellSeesAUtf16Database) {
  {
    // The inner block closes the connection before the command line tool opens the same file. The
    // insert statement is declared later, so it is finalized before the database closes.
    TSqliteDatabase database(DatabasePath());
    EXPECT_TRUE(database.IsOpen());
    EXPECT_EQ(database.FileName(), DatabasePath());
    database.Execute(TString(u"CREATE TABLE plugins (path TEXT PRIMARY KEY, name TEXT);"));
    // Parameters are numbered from 1, as in SQLite itself.
    TSqliteStatement insert(database, TString(u"INSERT INTO plugins VALUES (?1, ?2)"));
    insert.BindText(1, TString(u"/usr/lib/vst3/Wärme.vst3"));
    insert.BindText(2, TString(u"Wärme"));
    insert.ExecuteNoResult();
    // 1 is NORMAL. A plain SQLite connection usually reports 2, so the value shows that opening
    // applied its own setting.
    EXPECT_EQ(database.ExecuteScalarInt(TString(u"PRAGMA synchronous")), 1);
  }
  // Placed after the wrapper checks, so those run even where the tool is not installed.
  SKIP_WITHOUT_TOOL("sqlite3");
  std::string output;
  ASSERT_EQ(RunCommand("sqlite3 " + mFolder.Quoted("cache.db") + " 'PRAGMA encoding;' 'SELECT name FROM plugins;'",
                       &output),
            0)
      << output;
  // SQLite fixes the encoding when the database is created. The tool prints names as UTF-8, so an
  // intact umlaut shows that the bound UTF-16 text was stored correctly.
  EXPECT_EQ(output, "UTF-16le\nWärme\n");
}

TEST_F(SqliteDatabaseTest, TemporaryFilesGoToTheInstanceFolderWhateverItsName) {
  for (const char* name : {"plain", "it's here", "say \"cheese\"", "x'; DROP TABLE kept; --"}) {
    const std::string folder = std::string("temporary/") + name + "/";
    mFolder.WriteText(folder + "keep", "");
    // Has to be set before the database is constructed, because the folder is picked up while
    // opening.
    TSystemGlobals::Instance()->mTemporaryFolderPath = mFolder.Path(folder);
    TSqliteDatabase database(DatabasePath());
    // The rounds reopen the same cache.db, so from the second one on the table is already there.
    database.Execute(TString(u"CREATE TABLE IF NOT EXISTS kept (x INTEGER);"));
    TSqliteStatement query(database, "PRAGMA temp_store_directory");
    ASSERT_TRUE(query.Step()) << name;
    EXPECT_EQ(Utf8(query.ColumnText(0)), mFolder.Native(folder)) << name;
    // Step left the query standing on a row; Reset ends that read before the next query runs.
    query.Reset();
    // The table must still be there after the folder name that contains a DROP TABLE.
    EXPECT_EQ(database.ExecuteScalarInt(TString(u"SELECT count(*) FROM sqlite_master WHERE name = 'kept'")), 1);
  }
}

TEST_F(SqliteDatabaseTest, StatementsBindAndStep) {
  TSqliteDatabase database(DatabasePath());
  database.Execute(TString(u"CREATE TABLE t (name TEXT UNIQUE, kind TEXT); CREATE TABLE u (x);"));
  TSqliteStatement insert(database, TString(u"INSERT INTO t (name, kind) VALUES (?, ?)"));
  // A quote, a character outside the basic plane that takes two UTF-16 units, text that looks like
  // SQL, and an empty string. Bound values are never parsed as SQL, so the four names must be
  // stored unchanged.
  const std::vector<std::u16string> names = {u"O'Brien", u"Ünïcödé \U0001F3B9", u"'); DROP TABLE t; --", u""};
  for (const std::u16string& name : names) {
    insert.BindText(1, TString(name.c_str()));
    insert.BindText(2, TString(u"effect"));
    // Also leaves the statement reset. SQLite refuses to bind to a statement that is still
    // running, so the next round depends on it.
    insert.ExecuteNoResult();
  }
  EXPECT_EQ(database.ExecuteScalarInt(TString(u"SELECT count(*) FROM t")), 4);

  // Ordering by rowid returns the rows in the order of insertion, which the comparison with the
  // list of names needs.
  TSqliteStatement select(database, TString(u"SELECT name FROM t WHERE kind = ?1 ORDER BY rowid"));
  select.BindText(1, TString(u"effect"));
  for (int run = 0; run < 2; ++run) {
    std::vector<std::u16string> read;
    while (select.Step()) {
      read.push_back(select.ColumnText(0).Chars());
    }
    // Done resets the statement: the same bindings run again from the first row.
    EXPECT_EQ(read, names) << "run " << run;
  }
  TSqliteStatement nothing(database, TString(u"SELECT NULL, 5"));
  ASSERT_TRUE(nothing.Step());
  // A NULL column reads as empty text, so ColumnText alone cannot tell it from a stored empty
  // string.
  EXPECT_EQ(nothing.ColumnText(0), u"");
  EXPECT_EQ(nothing.ColumnInt(1), 5);
  EXPECT_FALSE(nothing.Step());
}

TEST_F(SqliteDatabaseTest, ScalarQueries) {
  TSqliteDatabase database(DatabasePath());
  EXPECT_EQ(database.ExecuteScalarInt(TString(u"SELECT 7")), 7);
  // Only the first row is used; the 4 is ignored without an error.
  EXPECT_EQ(database.ExecuteScalarInt(TString(u"SELECT 3 UNION ALL SELECT 4")), 3);
  database.Execute(TString(u"CREATE TABLE t (x INTEGER)"));
  // An empty result is an error, not 0, so a caller can tell it apart from a stored zero.
  EXPECT_EQ(ExceptionText([&] { database.ExecuteScalarInt(TString(u"SELECT x FROM t")); }),
            "Database Error: ExecuteScalarInt - Query didn't return any results.");
}

TEST_F(SqliteDatabaseTest, ErrorsCarrySqlitesText) {
  TSqliteDatabase database(DatabasePath());
  database.Execute(TString(u"CREATE TABLE t (name TEXT UNIQUE)"));
  // Syntax errors and missing tables show up when the statement is prepared, which means they
  // leave the constructor and no statement object exists afterwards.
  EXPECT_EQ(ExceptionText([&] { TSqliteStatement statement(database, TString(u"SELEC 1")); }),
            DatabaseError("near \"SELEC\": syntax error", 1));
  EXPECT_EQ(ExceptionText([&] { TSqliteStatement statement(database, "SELECT * FROM missing"); }),
            DatabaseError("no such table: missing", 1));
  EXPECT_EQ(ExceptionText([&] { database.Execute(TString(u"INSERT INTO missing VALUES (1)")); }),
            DatabaseError("no such table: missing", 1));

  TSqliteStatement insert(database, TString(u"INSERT INTO t VALUES (?)"));
  insert.BindText(1, TString(u"twice"));
  insert.ExecuteNoResult();
  // The binding from the first run is still in place, so running the statement again inserts
  // "twice" a second time and breaks the UNIQUE rule.
  EXPECT_EQ(ExceptionText([&] { insert.ExecuteNoResult(); }), DatabaseError("UNIQUE constraint failed: t.name", 19));
  // The statement has one parameter, so index 2 is out of range.
  EXPECT_EQ(ExceptionText([&] { insert.BindText(2, TString(u"x")); }), DatabaseError("column index out of range", 25));
  // The statement and the database stay usable.
  insert.BindText(1, TString(u"once"));
  insert.ExecuteNoResult();
  // Counts "twice" and "once"; the failed insert left no row.
  EXPECT_EQ(database.ExecuteScalarInt(TString(u"SELECT count(*) FROM t")), 2);

  TSqliteStatement select(database, TString(u"SELECT name FROM t"));
  // The query yields a row, which ExecuteNoResult does not accept. This comes from the wrapper
  // itself, so the text has no result code.
  EXPECT_EQ(ExceptionText([&] { select.ExecuteNoResult(); }),
            "Database Error (File: " + Utf8(DatabasePath()) + "): 'Expected no result entries'");
  // Reset after the refusal: nothing holds the table, so it can be dropped.
  EXPECT_NO_THROW(database.Execute(TString(u"DROP TABLE t")));
}

// SQLite prepares only the first statement of a text and hands back the rest. The wrapper checks
// that rest, so a second statement is reported and not silently skipped.
TEST_F(SqliteDatabaseTest, OnlySingleStatementsArePrepared) {
  TSqliteDatabase database(DatabasePath());
  database.Execute(TString(u"CREATE TABLE t (x INTEGER)"));
  const std::string refused = DatabaseError("A statement must hold a single SQL statement", 21);
  EXPECT_EQ(ExceptionText([&] { TSqliteStatement statement(database, TString(u"SELECT 1; DROP TABLE t")); }), refused);
  EXPECT_EQ(ExceptionText([&] { TSqliteStatement statement(database, "SELECT 1;DROP TABLE t;"); }), refused);
  // The rest needs not be valid SQL to be refused: a lone x after a comment is enough.
  EXPECT_EQ(ExceptionText([&] { TSqliteStatement statement(database, "SELECT 1; /* c */ x"); }), refused);
  // The table is still there, so no part of a refused text was run.
  EXPECT_EQ(database.ExecuteScalarInt(TString(u"SELECT count(*) FROM sqlite_master WHERE name = 't'")), 1);
  // These endings contain nothing to run: spaces, a line comment, a further semicolon, or a block
  // comment that is never closed.
  for (const char* sql : {"SELECT 2;", "SELECT 2 ;  \n", "SELECT 2; -- the count", "SELECT 2; /* done */ ;",
                          "SELECT 2; /* open"}) {
    EXPECT_EQ(ExceptionText([&] {
                TSqliteStatement utf8(database, sql);
                // The same text goes through the UTF-8 and the UTF-16 constructor, as both have to
                // judge the ending alike.
                TSqliteStatement utf16(database, FromUtf8(sql));
                EXPECT_TRUE(utf8.Step());
                // Reads the column only if there is a row; otherwise the 0 makes the comparison
                // fail.
                EXPECT_EQ(utf16.Step() ? utf16.ColumnInt(0) : 0, 2);
              }),
              "(nothing thrown)")
        << sql;
  }
}

TEST_F(SqliteDatabaseTest, TransactionRollsBackWhenAnExceptionPasses) {
  TSqliteDatabase database(DatabasePath());
  database.Execute(TString(u"CREATE TABLE t (x INTEGER)"));
  // The insert is visible inside its own transaction, so the count is 1 there. The exception then
  // destroys the guard before Commit was called, and the rollback takes the row away again.
  EXPECT_THROW(
      {
        TSqliteTransaction transaction(database);
        database.Execute(TString(u"INSERT INTO t VALUES (1)"));
        EXPECT_EQ(database.ExecuteScalarInt(TString(u"SELECT count(*) FROM t")), 1);
        throw std::runtime_error("scan failed");
      },
      std::runtime_error);
  EXPECT_EQ(database.ExecuteScalarInt(TString(u"SELECT count(*) FROM t")), 0);

  {
    TSqliteTransaction transaction(database);
    database.Execute(TString(u"INSERT INTO t VALUES (2)"));
    transaction.Commit();
    EXPECT_TRUE(transaction.IsCommitted());
  }
  EXPECT_EQ(database.ExecuteScalarInt(TString(u"SELECT count(*) FROM t")), 1);
  // No transaction is open after the committed guard went: a new one begins.
  EXPECT_NO_THROW(TSqliteTransaction(database).Commit());

  {
    // Leaving the block without Commit also rolls back when no exception is involved, so the count
    // stays at 1 and does not become 2.
    TSqliteTransaction transaction(database);
    database.Execute(TString(u"INSERT INTO t VALUES (3)"));
  }
  EXPECT_EQ(database.ExecuteScalarInt(TString(u"SELECT count(*) FROM t")), 1);
}

TEST_F(SqliteDatabaseTest, FailingRollbackStaysInsideTheGuard) {
  TSqliteDatabase database(DatabasePath());
  // The explicit ROLLBACK ends the transaction behind the guard's back, and the guard's own
  // rollback then fails in its destructor. An exception leaving that destructor would end the
  // program, so it has to stay inside.
  EXPECT_NO_THROW({
    TSqliteTransaction transaction(database);
    database.Execute(TString(u"ROLLBACK"));
  });
  // SQLite does not nest BEGIN, so the constructor of the inner guard throws. The inner guard
  // never came to life and its destructor does not run, while that of the outer one does.
  EXPECT_EQ(ExceptionText([&] {
              TSqliteTransaction outer(database);
              TSqliteTransaction inner(database);
            }),
            DatabaseError("cannot start a transaction within a transaction", 1));
  // The outer guard rolled its transaction back while the error passed.
  EXPECT_NO_THROW(TSqliteTransaction(database).Commit());
}

// Logs its arguments in the order received through the context pointer, then tests for equality
// without regard to case: with equal lengths, a matching prefix is the whole text.
bool SameIgnoringCase(void* context, const TString& first, const TString& second) {
  static_cast<std::vector<std::string>*>(context)->push_back(Utf8(first) + "|" + Utf8(second));
  return first.Length() == second.Length() && first.StartsWithNoCase(second);
}

// The exception starts inside a callback that SQLite calls, so the wrapper has to catch it there
// and report it as an SQL error.
bool ThrowingPredicate(void*, const TString&, const TString&) { throw TReadableException(TString(u"bad pattern")); }

TEST_F(SqliteDatabaseTest, MatchFunction) {
  TSqliteDatabase database(DatabasePath());
  // Returns SQLite's result code, 0 for success. Even without a predicate the SQL function exists;
  // it answers 0 for equal texts too, as the next check shows.
  EXPECT_EQ(database.SetMatchFunction(nullptr), 0);
  EXPECT_EQ(database.ExecuteScalarInt(TString(u"SELECT match('a', 'a')")), 0);
  EXPECT_EQ(database.ExecuteScalarInt(TString(u"SELECT match('a', 'b')")), 0);

  // Handed over as a raw pointer, so it has to live as long as the predicate that uses it is
  // registered.
  std::vector<std::string> calls;
  EXPECT_EQ(database.SetMatchFunction(&SameIgnoringCase, &calls), 0);
  // Ä and ä must match as well, which SQLite's built-in case folding for ASCII would not do.
  EXPECT_EQ(database.ExecuteScalarInt(TString(u"SELECT match('Äpfel', 'äPFEL')")), 1);
  EXPECT_EQ(database.ExecuteScalarInt(TString(u"SELECT match('a', 'b')")), 0);
  database.Execute(TString(u"CREATE TABLE t (name TEXT); INSERT INTO t VALUES ('Reverb'), ('Delay'), ('REVERB');"));
  // "x MATCH y" calls match(y, x).
  calls.clear();
  EXPECT_EQ(database.ExecuteScalarInt(TString(u"SELECT count(*) FROM t WHERE name MATCH 'reverb'")), 2);
  // One call per row in insertion order, with the pattern as the first argument.
  EXPECT_EQ(calls, (std::vector<std::string>{"reverb|Reverb", "reverb|Delay", "reverb|REVERB"}));

  database.SetMatchFunction(&ThrowingPredicate);
  // The text of the exception takes the place of SQLite's message, with the general error code 1.
  EXPECT_EQ(ExceptionText([&] { database.ExecuteScalarInt(TString(u"SELECT match('a', 'a')")); }),
            DatabaseError("bad pattern", 1));
  database.SetMatchFunction(nullptr);
  // A row named Delay exists, but with the predicate removed nothing matches.
  EXPECT_EQ(database.ExecuteScalarInt(TString(u"SELECT count(*) FROM t WHERE name MATCH 'Delay'")), 0);
}

TEST_F(SqliteDatabaseTest, OpenFailures) {
  const TString unreachable = mFolder.Path("no/such/folder/cache.db");
  TSqliteDatabase database;
  // Open reports an unreachable path by returning false and remembers the name, while the
  // constructor throws for the same path.
  EXPECT_FALSE(database.Open(unreachable));
  EXPECT_FALSE(database.IsOpen());
  EXPECT_EQ(database.FileName(), unreachable);
  EXPECT_EQ(ExceptionText([&] { TSqliteDatabase failing(unreachable); }),
            "Database Error (File: '" + Utf8(unreachable) + "'): 'unable to open database file' (Code:14)");

  // SQLite reads the file only at the first statement: the set-up pragma throws from Open.
  mFolder.WriteText("cache.db", std::string(4096, 'x'));
  // This file exists and can be opened, so the problem appears one step later than for the
  // unreachable path and arrives as an exception, not as false.
  TSqliteDatabase notADatabase;
  EXPECT_EQ(ExceptionText([&] { notADatabase.Open(DatabasePath()); }), DatabaseError("file is not a database", 26));
}

TEST_F(SqliteDatabaseTest, CloseWithOpenStatementsThrowsWithoutAFileName) {
  TSqliteDatabase database(DatabasePath());
  // Held by a pointer so that the test can decide when the statement is finalized.
  auto statement = std::make_unique<TSqliteStatement>(database, TString(u"SELECT 1"));
  // The file name is already cleared when the message is built, hence the empty quotes. The object
  // counts as closed even though Close threw.
  EXPECT_EQ(ExceptionText([&] { database.Close(); }),
            "Database Error (File: ''): 'unable to close due to unfinalized statements or unfinished backups' (Code:5)");
  EXPECT_FALSE(database.IsOpen());
  EXPECT_EQ(database.FileName(), u"");
  // SQLite closes the connection with its last statement (the leak check of the sanitizer
  // build sees it go).
  statement.reset();
  // After the failed Close the same object can open the file again.
  EXPECT_TRUE(database.Open(DatabasePath()));
  database.Close();
  EXPECT_FALSE(database.IsOpen());
}

TEST_F(SqliteDatabaseTest, DestructionWithOpenStatementsClosesQuietly) {
  // Both objects are on the heap so that the database can be destroyed before its statement, the
  // reverse of what scopes would do.
  auto database = std::make_unique<TSqliteDatabase>(DatabasePath());
  database->Execute(TString(u"CREATE TABLE t (x); INSERT INTO t VALUES (1), (2);"));
  auto statement = std::make_unique<TSqliteStatement>(*database, TString(u"SELECT x FROM t"));
  // Stops on the first of two rows, so the database is destroyed in the middle of a read.
  ASSERT_TRUE(statement->Step());
  EXPECT_NO_THROW(database.reset());
  // The statement outlives its database object here, so its destructor may not reach back into
  // that object.
  statement.reset();
  TSqliteDatabase reopened(DatabasePath());
  EXPECT_EQ(reopened.ExecuteScalarInt(TString(u"SELECT count(*) FROM t")), 2);
}

}  // namespace
