#include "app/application/CrashBackups.h"

#include "base/folders/UserSettings.h"

TDirectory CrashBackupDirectory() { return UserSettingsDirectory().Append(TString(u"CrashBackups")); }

TString CrashBackupLogFilePath() { return UserSettingsDirectory().Path() + TString(u"CrashBackup.log"); }
