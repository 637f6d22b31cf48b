#pragma once

// Where crash backups live: the folder "CrashBackups" in the user settings folder, and the
// note "CrashBackup.log" beside it, which holds the full path of the last crash backup as
// UTF-8 text without a line end. The note exists only between a crash that saved a backup and
// the next start, which offers to open the backup and deletes the note.

#include "base/files/Directory.h"
#include "base/text/String.h"

TDirectory CrashBackupDirectory();
TString CrashBackupLogFilePath();
