#include "app/application/CrashBackups.h"

#include "base/files/Path.h"
#include "base/folders/UserSettings.h"

#include <atomic>
#include <cstdio>
#include <ctime>

namespace {

std::atomic<TCrashBackupClock> gCrashBackupClock{nullptr};

TCrashBackupTime LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

}  // namespace

TDirectory CrashBackupDirectory() { return UserSettingsDirectory().Append(TString(u"CrashBackups")); }

TString CrashBackupLogFilePath() { return UserSettingsDirectory().Path() + TString(u"CrashBackup.log"); }

TString CrashBackupFileName(const TString& documentPath, const TCrashBackupTime& time, const TString& fileFilter) {
  TString name = documentPath.IsEmpty() ? TString(u"Untitled") : ExtractFileBaseName(documentPath);
  char stamp[96];
  std::snprintf(stamp, sizeof(stamp), "_%d_%d_%d__%d_%d_crash", time.mMonth, time.mDay, time.mYear, time.mHour,
                time.mMinute);
  name += TString(stamp);
  TString extension = fileFilter;
  extension.ReplaceAll(TString(u"*"), TString());
  name += extension;
  return name;
}

void SetCrashBackupClock(TCrashBackupClock clock) { gCrashBackupClock.store(clock); }

TCrashBackupTime CrashBackupNow() {
  const TCrashBackupClock clock = gCrashBackupClock.load();
  return clock ? clock() : LocalTimeNow();
}
