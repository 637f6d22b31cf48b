#pragma once

// What the plug-in cache and the failed-plug-in cache share: opening their SQLite file with
// the recreation rules, the identifier comparison behind "match", and number texts for the
// values they bind.

#include "base/text/String.h"
#include "formats/sqlite/SqliteDatabase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TCacheDatabaseTexts {
  // Shown when the file cannot be opened, before it is deleted and created again.
  const char* mOpenFailed;
  int mOpenFailedSeverity;
  // Thrown (and then shown) when the new file cannot be opened either.
  const char* mRecreationFailed;
  // Shown when the file was written by a newer schema.
  const char* mNewerVersion;
};

// Opens the file into `database` and registers "match". The file is outside input: one that
// cannot be opened or read, a damaged one, one whose schema holds anything but the tables named
// in `tables` (and their automatic indexes), or one of a schema newer than `schemaVersion`, is
// deleted and created again. `setUp` gets the version the file has (0 for a new one) and
// creates or migrates the tables. Any TReadableException on the way is shown as an error status
// message and leaves `database` empty; answers whether it is open.
bool OpenCacheDatabase(std::unique_ptr<TSqliteDatabase>& database, const TString& path, int schemaVersion,
                       const TCacheDatabaseTexts& texts, const std::vector<std::u16string>& tables,
                       TSqliteMatchPredicate match, void* matchContext,
                       const std::function<void(int version)>& setUp);

// Runs a lookup of an open cache. A read error (the file was damaged since it was opened) is
// logged under "PluginCache"; then `close` drops the database, the file is deleted, `open`
// makes it again, and the lookup answers false.
bool ReadCacheOrRecreate(const TString& path, const std::function<bool()>& read,
                         const std::function<void()>& close, const std::function<void()>& open);

// Equality, ignoring letter case unless the identifiers are case-sensitive.
bool CacheIdentifiersMatch(bool caseSensitive, const TString& first, const TString& second);

TString Int64Text(int64_t value);
