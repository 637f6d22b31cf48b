#pragma once

// TAudioPluginCache: what the host learned about the plug-in files of one architecture, in an
// SQLite file: one row per plug-in (CachedPlugins) and the processor types of every local file
// with the modification time they were read at (CachedLocalFileInfo). The host opens one per
// architecture at start and is its only writer.
//
// The file is outside input: a file that cannot be opened, one written by a newer schema, or a
// failed recreation leave a cache without a database, which answers every lookup with false and
// ignores writes. SQL errors of writes reach the caller as TReadableException.
//
// GUI thread only; no locking. Statements are prepared once and reused.

#include "base/text/String.h"
#include "hosting/cache/AudioPluginInfo.h"

#include <functional>
#include <memory>
#include <vector>

class TSqliteDatabase;
class TSqliteStatement;

class TAudioPluginCache {
public:
  static constexpr int kSchemaVersion = 8;

  // Opens or creates the database at once, migrating older schemas.
  TAudioPluginCache(const TString& path, bool caseSensitive);
  ~TAudioPluginCache();
  TAudioPluginCache(const TAudioPluginCache&) = delete;
  TAudioPluginCache& operator=(const TAudioPluginCache&) = delete;

  bool IsOpen() const;
  const TString& Path() const { return mPath; }
  // True after Insert or Update since opening or exporting.
  bool IsModified() const { return mModified; }

  bool FindByFileIdentifier(const TString& fileName, const TString& subIdentifier, TAudioPluginInfo& info);
  bool FindByDocumentIdentifier(const TString& documentIdentifier, TAudioPluginInfo& info);
  void Insert(const TAudioPluginInfo& info);
  // The user's and the processing settings, found by document identifier.
  void Update(const TAudioPluginInfo& info);
  // Path, bridging and folders, found by file identifier; leaves the modified flag.
  void UpdateLocation(const TAudioPluginInfo& info);

  // True only when the file's row exists and the file was not changed since; the list is
  // cleared first and then holds the processor type names.
  bool FindLocalFileInfo(const TString& path, std::vector<TString>& cpuTypes);
  void StoreLocalFileInfo(const TString& path, const std::vector<TString>& cpuTypes);

  // Writes a copy without the user's per-plug-in values and without file information to
  // `targetPath`; the own database is open again afterwards. False when nothing was written.
  bool ExportTemplate(const TString& targetPath);

  // The modification time the file information compares: the folder's for a bundle folder.
  static int64_t ModificationTimeOf(const TString& path);

private:
  enum TStatementKind : int {
    kFindByFileIdentifier,
    kFindByDocumentIdentifier,
    kInsert,
    kUpdate,
    kUpdateLocation,
    kFindLocalFileInfo,
    kStoreLocalFileInfo,
    kStatementCount
  };
  void OpenDatabase();
  // Runs a lookup; a read error (a file damaged since it was opened) is logged, the file made
  // again, and the lookup answers false.
  bool ReadOrRecreate(const std::function<bool()>& read);
  void CreateTables();
  void Migrate(int fromVersion);
  TSqliteStatement& Statement(TStatementKind kind);
  void ReadRow(TSqliteStatement& statement, TAudioPluginInfo& info);
  void ExecuteWrite(TStatementKind kind, const std::vector<TString>& values);
  void CloseDatabase();
  static bool Matches(void* context, const TString& first, const TString& second);

  TString mPath;
  bool mCaseSensitive = true;
  bool mModified = false;
  std::unique_ptr<TSqliteDatabase> mDatabase;
  std::unique_ptr<TSqliteStatement> mStatements[kStatementCount];
};
