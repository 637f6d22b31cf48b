#pragma once

// TFailedAudioPluginCache: the plug-in files of one architecture that failed to load or crashed
// the process while loading, so that scans skip them. A plug-in inside a container file is
// recorded as the path followed by "(", its sub identifier and ")". Like the plug-in cache, a
// file that cannot be used leaves a cache that answers false and ignores writes.
//
// GUI thread only.

#include "base/text/String.h"

#include <functional>
#include <memory>

class TSqliteDatabase;
class TSqliteStatement;

class TFailedAudioPluginCache {
public:
  static constexpr int kSchemaVersion = 1;

  TFailedAudioPluginCache(const TString& path, bool caseSensitive);
  ~TFailedAudioPluginCache();
  TFailedAudioPluginCache(const TFailedAudioPluginCache&) = delete;
  TFailedAudioPluginCache& operator=(const TFailedAudioPluginCache&) = delete;

  bool IsOpen() const;
  bool Contains(const TString& path);
  // Whether the recorded failure was a crash; false for paths not recorded.
  bool CausedCrash(const TString& path);
  // Records (or re-records) a failure; SQL errors throw TReadableException.
  void Record(const TString& path, bool causedCrash);
  // Forgets a file, so that the next scan tries it again.
  void Forget(const TString& path);

  // The recorded form of a plug-in inside a container file.
  static TString ContainedPluginPath(const TString& path, const TString& subIdentifier);

private:
  void OpenDatabase();
  void CloseDatabase();
  // The lookup of a path; `causedCrash` (when given) gets the recorded kind of failure.
  bool Find(const TString& path, bool* causedCrash);
  // Runs a lookup; a read error (a file damaged since it was opened) is logged, the file made
  // again, and the lookup answers false.
  bool ReadOrRecreate(const std::function<bool()>& read);
  void Write(std::unique_ptr<TSqliteStatement>& statement, const char* sql, const TString& path,
             const TString* causedCrash);
  static bool Matches(void* context, const TString& first, const TString& second);

  TString mPath;
  bool mCaseSensitive = true;
  std::unique_ptr<TSqliteDatabase> mDatabase;
  std::unique_ptr<TSqliteStatement> mLookup;
  std::unique_ptr<TSqliteStatement> mInsert;
  std::unique_ptr<TSqliteStatement> mDelete;
};
