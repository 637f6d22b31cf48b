#include "hosting/cache/AudioPluginCacheDatabase.h"

#include "base/core/ReadableException.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/text/Formatting.h"

#include <string>

namespace {

// Deletes the file and opens a new one in its place; failing that, the recreation error.
void RecreateCacheFile(TSqliteDatabase& database, const TString& path, const TCacheDatabaseTexts& texts) {
  database.Close();
  TFile(path).Delete();
  if (!database.Open(path)) {
    throw TReadableException(FormatWithString(TString(texts.mRecreationFailed), path));
  }
}

}  // namespace

bool OpenCacheDatabase(std::unique_ptr<TSqliteDatabase>& database, const TString& path, int schemaVersion,
                       const TCacheDatabaseTexts& texts, TSqliteMatchPredicate match, void* matchContext,
                       const std::function<void(int version)>& setUp) {
  try {
    database = std::make_unique<TSqliteDatabase>();
    if (!database->Open(path)) {
      ShowStatusMessage(FormatWithString(TString(texts.mOpenFailed), path), texts.mOpenFailedSeverity);
      RecreateCacheFile(*database, path, texts);
    }
    int version = database->ExecuteScalarInt(TString("PRAGMA user_version"));
    database->CheckResult(database->SetMatchFunction(match, matchContext));
    if (version > schemaVersion) {
      ShowStatusMessage(FormatWithString(TString(texts.mNewerVersion), path), 2);
      RecreateCacheFile(*database, path, texts);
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
  return first.Length() == second.Length() && first.StartsWithNoCase(second);
}

TString Int64Text(int64_t value) { return TString(std::to_string(value).c_str()); }
