#pragma once

// Where crash backups live: the folder "CrashBackups" in the user settings folder, and the
// note "CrashBackup.log" beside it, which holds the full path of the last crash backup as
// UTF-8 text without a line end. The note exists only between a crash that saved a backup and
// the next start, which offers to open the backup and deletes the note.

#include "base/files/Directory.h"
#include "base/text/String.h"

TDirectory CrashBackupDirectory();
TString CrashBackupLogFilePath();

// The local time a crash backup is named after.
struct TCrashBackupTime {
  int mYear = 0;
  int mMonth = 0;  // 1 to 12
  int mDay = 0;
  int mHour = 0;  // 0 to 23
  int mMinute = 0;
};

// The backup's file name: the document's base name ("Untitled" without a path), "_", month,
// day and year, "__", hour and minute, each without leading zeros and joined by "_", then
// "_crash" and the document file filter without its "*" ("Song_3_1_2026__9_7_crash.xml").
TString CrashBackupFileName(const TString& documentPath, const TCrashBackupTime& time, const TString& fileFilter);

// The clock the backups are named by: the local time, unless a test set its own (null: the
// local time again).
using TCrashBackupClock = TCrashBackupTime (*)();
void SetCrashBackupClock(TCrashBackupClock clock);
TCrashBackupTime CrashBackupNow();
