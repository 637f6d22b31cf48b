/*
 * Keeps one table of failed paths, with a flag that tells a crash from another failure. Lookups go
 * through Find, which runs inside ReadOrRecreate, while Record and Forget share Write, which gives
 * each change its own transaction. Statements are prepared at first use and belong to the current
 * connection, so CloseDatabase drops them together and the next call prepares them anew.
 */
#include "hosting/cache/FailedAudioPluginCache.h"

#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "formats/sqlite/SqliteDatabase.h"
#include "hosting/cache/AudioPluginCacheDatabase.h"

namespace {

const char* const kCreateFailedPluginsTable =
    "CREATE TABLE CachedFailedPlugins(LocalFilePath TEXT PRIMARY KEY ASC,CausedCrash BOOL)";
// SQLite turns the MATCH operator into a call of the "match" function registered at opening, so
// these statements depend on that registration and follow the cache's letter-case rule.
const char* const kFailedLookup = "SELECT * FROM CachedFailedPlugins WHERE LocalFilePath MATCH :LocalFilePath LIMIT 1;";
const char* const kFailedInsert = "INSERT OR REPLACE INTO CachedFailedPlugins VALUES(:LocalFilePath, :CausedCrash);";
const char* const kFailedDelete = "DELETE FROM CachedFailedPlugins WHERE LocalFilePath MATCH :LocalFilePath;";

}  // namespace

TFailedAudioPluginCache::TFailedAudioPluginCache(const TString& path, bool caseSensitive)
    : mPath(path), mCaseSensitive(caseSensitive) {
  OpenDatabase();
}

void TFailedAudioPluginCache::OpenDatabase() {
  const TCacheDatabaseTexts texts = {
      "Failed to open the failed plugin cache database '%s'. Will try to create a new one...", 2,
      "Database recreation failed! Please try to manually delete the database file '%s', then restart "
      "$MProductString...",
      "Failed to load the failed plugin database '%s'. The database was saved with an incompatible, newer version "
      "of $MProductString! Will try to recreate the database now..."};
  // The result is not kept: a failed open leaves mDatabase empty, which IsOpen then reports.
  OpenCacheDatabase(mDatabase, mPath, kSchemaVersion, texts, {u"CachedFailedPlugins"},
                    &TFailedAudioPluginCache::Matches, this, [this](int version) {
                      if (version == 0) {
                        // The table and its version number are committed together. Version 1
                        // without the table would make the next opening skip this step, and
                        // lookups would then fail.
                        TSqliteTransaction transaction(*mDatabase);
                        mDatabase->Execute(TString(kCreateFailedPluginsTable));
                        mDatabase->Execute(TString("PRAGMA user_version=1"));
                        transaction.Commit();
                      }
                    });
}

TFailedAudioPluginCache::~TFailedAudioPluginCache() { CloseDatabase(); }

void TFailedAudioPluginCache::CloseDatabase() {
  // Statements go before the connection they were prepared on, because SQLite cannot fully close a
  // connection that still has some.
  mLookup.reset();
  mInsert.reset();
  mDelete.reset();
  mDatabase.reset();
}

bool TFailedAudioPluginCache::ReadOrRecreate(const std::function<bool()>& read) {
  return IsOpen() && ReadCacheOrRecreate(
                         mPath, read, [this] { CloseDatabase(); }, [this] { OpenDatabase(); });
}

bool TFailedAudioPluginCache::Matches(void* context, const TString& first, const TString& second) {
  return CacheIdentifiersMatch(static_cast<TFailedAudioPluginCache*>(context)->mCaseSensitive, first, second);
}

bool TFailedAudioPluginCache::IsOpen() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mDatabase && mDatabase->IsOpen();
}

TString TFailedAudioPluginCache::ContainedPluginPath(const TString& path, const TString& subIdentifier) {
  return path + TString(u"(") + subIdentifier + TString(u")");
}

bool TFailedAudioPluginCache::Find(const TString& path, bool* causedCrash) {
  return ReadOrRecreate([&] {
    if (!mLookup) {
      mLookup = std::make_unique<TSqliteStatement>(*mDatabase, kFailedLookup);
    }
    // Parameters count from 1 but result columns from 0, so ColumnInt(1) below reads CausedCrash,
    // the second column.
    mLookup->BindText(1, path);
    if (!mLookup->Step()) {
      return false;
    }
    if (causedCrash) {
      *causedCrash = mLookup->ColumnInt(1) != 0;
    }
    // Ends the read and frees the statement for the next path; the column had to be read before
    // this.
    mLookup->Reset();
    return true;
  });
}

bool TFailedAudioPluginCache::Contains(const TString& path) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return Find(path, nullptr);
}

bool TFailedAudioPluginCache::CausedCrash(const TString& path) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  bool crashed = false;
  return Find(path, &crashed) && crashed;
}

// The SQL text is used only when the slot is empty, so each slot must always be passed with the
// same text. A null `causedCrash` leaves the second parameter unbound, which suits the delete, as
// it has only one.
void TFailedAudioPluginCache::Write(std::unique_ptr<TSqliteStatement>& statement, const char* sql,
                                    const TString& path, const TString* causedCrash) {
  if (!IsOpen()) {
    return;
  }
  if (!statement) {
    statement = std::make_unique<TSqliteStatement>(*mDatabase, sql);
  }
  TSqliteTransaction transaction(*mDatabase);
  statement->BindText(1, path);
  if (causedCrash) {
    statement->BindText(2, *causedCrash);
  }
  statement->ExecuteNoResult();
  transaction.Commit();
}

void TFailedAudioPluginCache::Record(const TString& path, bool causedCrash) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The flag is bound as text, but the BOOL column has numeric affinity, so SQLite stores "1" as
  // the number 1.
  const TString crashed(causedCrash ? u"1" : u"0");
  Write(mInsert, kFailedInsert, path, &crashed);
}

void TFailedAudioPluginCache::Forget(const TString& path) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  Write(mDelete, kFailedDelete, path, nullptr);
}
