/*
 * Opens a cache file in stages: connect and check it, replace it when unusable, register the
 * comparison function, compare the schema version, then let the caller's set-up build the tables.
 * A failure that a stage cannot repair travels as TReadableException to the outer handler, which
 * empties the caller's pointer, so a later null test tells whether there is a cache. Lookups made
 * afterwards run through a wrapper that replaces the file on a read error.
 */
#include "hosting/cache/AudioPluginCacheDatabase.h"

#include "base/core/LogEntry.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"

#include <algorithm>
#include <string>

namespace {

// Deletes the file and opens a new one in its place; failing that, the recreation error.
void RecreateCacheFile(TSqliteDatabase& database, const TString& path, const TCacheDatabaseTexts& texts) {
  // The connection is closed before the delete, so that it does not keep hold of the file being
  // replaced.
  database.Close();
  TFile(path).Delete();
  if (!database.Open(path)) {
    throw TReadableException(FormatWithString(TString(texts.mRecreationFailed), path));
  }
}

// Whether every page reads and the schema holds only the named tables and their automatic
// indexes (nothing that runs code: no triggers, views or tables of others).
bool CacheFileIsSound(TSqliteDatabase& database, const std::vector<std::u16string>& tables) {
  try {
    {
      // The inner scope ends this statement before the schema query starts. An undamaged file
      // gives a single row reading "ok"; any other text describes damage.
      TSqliteStatement check(database, "PRAGMA quick_check;");
      if (!check.Step() || check.ColumnText(0) != u"ok") {
        return false;
      }
      check.Reset();
    }
    TSqliteStatement objects(database, "SELECT type,name FROM sqlite_master;");
    while (objects.Step()) {
      const TString type = objects.ColumnText(0);
      const TString name = objects.ColumnText(1);
      const bool ownTable =
          type == u"table" && std::find(tables.begin(), tables.end(), name.Chars()) != tables.end();
      // SQLite makes such an index by itself for a text primary key, for example
      // sqlite_autoindex_CachedFailedPlugins_1. A new, empty file has no rows here and passes.
      const bool automaticIndex = type == u"index" && name.StartsWith(TString(u"sqlite_autoindex_"));
      if (!ownTable && !automaticIndex) {
        objects.Reset();
        return false;
      }
    }
    return true;
  } catch (const TReadableException&) {
    return false;
  }
}

}  // namespace

bool OpenCacheDatabase(std::unique_ptr<TSqliteDatabase>& database, const TString& path, int schemaVersion,
                       const TCacheDatabaseTexts& texts, const std::vector<std::u16string>& tables,
                       TSqliteMatchPredicate match, void* matchContext,
                       const std::function<void(int version)>& setUp) {
  try {
    database = std::make_unique<TSqliteDatabase>();
    bool usable = false;
    try {
      // A file that is no database fails already in the connection's set-up.
      usable = database->Open(path) && CacheFileIsSound(*database, tables);
    } catch (const TReadableException&) {
      usable = false;
    }
    if (!usable) {
      ShowStatusMessage(FormatWithString(TString(texts.mOpenFailed), path), texts.mOpenFailedSeverity);
      RecreateCacheFile(*database, path, texts);
    }
    int version = database->ExecuteScalarInt(TString("PRAGMA user_version"));
    database->CheckResult(database->SetMatchFunction(match, matchContext));
    if (version > schemaVersion) {
      ShowStatusMessage(FormatWithString(TString(texts.mNewerVersion), path), 2);
      RecreateCacheFile(*database, path, texts);
      // SQL functions belong to one connection, and the recreation opened another, so "match" is
      // registered again. Version 0 then makes the set-up treat the file as new.
      database->CheckResult(database->SetMatchFunction(match, matchContext));
      version = 0;
    }
    setUp(version);
    return true;
  } catch (const TReadableException& exception) {
    database.reset();
    ShowStatusMessage(exception.Message() + TString(u"\n\n") +
                          FormatWithString(TString("Please delete the database file if you get this error over and "
                                                   "over again..."),
                                           path),
                      2);
    return false;
  }
}

bool CacheIdentifiersMatch(bool caseSensitive, const TString& first, const TString& second) {
  if (caseSensitive) {
    return first == second;
  }
  // With equal lengths, a prefix match is full equality: "Synth" and "SYNTH" match, while "Synth2"
  // and "Synth" already fail the length test.
  return first.Length() == second.Length() && first.StartsWithNoCase(second);
}

TString Int64Text(int64_t value) { return TString(std::to_string(value).c_str()); }

bool ReadCacheOrRecreate(const TString& path, const std::function<bool()>& read,
                         const std::function<void()>& close, const std::function<void()>& open) {
  try {
    return read();
  } catch (const TReadableException& exception) {
    WriteLogEntry(
        TString(u"PluginCache"),
        FormatWithStrings2(TString(u"Failed to read the cache database '%s' (%s). Creating a new one..."),
                           path, exception.Message()));
    // The order matters: the connection goes before its file does, and only then is a new one
    // made. The lookup is not repeated, since a newly made file has no rows to find.
    close();
    TFile(path).Delete();
    open();
    return false;
  }
}
