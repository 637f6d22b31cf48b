/*
 * Keeps what is known about plug-ins in an SQLite file with two tables: one row per plug-in, and
 * one row per local path with its modification time and CPU types. The constructor opens the
 * database, which creates the tables or takes an older schema up to the current one step by step.
 * Lookups go through ReadOrRecreate and writes through ExecuteWrite; both use statements that are
 * prepared on first use and kept until CloseDatabase. mModified is set by Insert and Update and
 * cleared by ExportTemplate, which writes a copy without the local data.
 */
#include "hosting/cache/AudioPluginCache.h"

#include "base/desktop/StatusMessages.h"
#include "base/files/Directory.h"
#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "formats/sqlite/SqliteDatabase.h"
#include "hosting/cache/AudioPluginCacheDatabase.h"

namespace {

// The column order is a contract: ReadRow reads "SELECT *" by column number and the insert
// statement lists its values without column names. The text is also part of kMigrationFrom6, so a
// column added here appears in that step's table too, and a later step that adds the same column
// would then fail for databases coming from version 6.
const char* const kCreatePluginsTable =
    "CREATE TABLE CachedPlugins(FileIdentifier TEXT PRIMARY KEY ASC,DocumentIdentifier TEXT,LocalFilePath "
    "TEXT,IsBridged BOOL,PresetPath TEXT,BankPath TEXT,IsSynth BOOL,IsVisible BOOL,IsFavorite BOOL,IsDpiAware "
    "BOOL,DisplayName TEXT,ShortDisplayName TEXT,FavoriteDisplayName TEXT,NeedsStaticProcessingBuffer "
    "BOOL,EnableAutoSuspending BOOL,SupportsMultiProcessors BOOL)";
// Also run by kMigrationFrom5, so a change here changes what that step creates.
const char* const kCreateLocalFileInfoTable =
    "CREATE TABLE CachedLocalFileInfo(LocalFilePath TEXT PRIMARY KEY ASC,ModificationTime INTEGER,CpuTypes TEXT)";

// Indexed by TStatementKind, so the order must follow that enum. SQLite numbers named parameters
// from 1 in the order they first appear, and ExecuteWrite binds by that number: in the update by
// DocumentIdentifier the key is the last parameter, number 11. For ordinary tables SQLite's MATCH
// calls an application-defined function, here Matches, so identifiers and paths are compared by
// the cache's own case rule and not by "=".
const char* const kPluginStatements[] = {
    "SELECT * FROM CachedPlugins WHERE FileIdentifier MATCH :FileIdentifier LIMIT 1;",
    "SELECT * FROM CachedPlugins WHERE DocumentIdentifier MATCH :DocumentIdentifier LIMIT 1;",
    "INSERT INTO CachedPlugins "
    "VALUES(:FileIdentifier,:DocumentIdentifier,:LocalFilePath,:IsBridged,:PresetPath,:BankPath,:IsSynth,:"
    "IsVisible,:IsFavorite,:IsDpiAware,:DisplayName,:ShortDisplayName,:FavoriteDisplayName,:"
    "NeedsStaticProcessingBuffer,:EnableAutoSuspending,:SupportsMultiProcessors);",
    "UPDATE CachedPlugins SET "
    "IsSynth=:IsSynth,IsVisible=:IsVisible,IsFavorite=:IsFavorite,IsDpiAware=:IsDpiAware,DisplayName=:"
    "DisplayName,ShortDisplayName=:ShortDisplayName,FavoriteDisplayName=:FavoriteDisplayName,"
    "NeedsStaticProcessingBuffer=:NeedsStaticProcessingBuffer,EnableAutoSuspending=:EnableAutoSuspending,"
    "SupportsMultiProcessors=:SupportsMultiProcessors WHERE DocumentIdentifier MATCH :DocumentIdentifier;",
    "UPDATE CachedPlugins SET "
    "LocalFilePath=:LocalFilePath,IsBridged=:IsBridged,PresetPath=:PresetPath,BankPath=:BankPath WHERE "
    "FileIdentifier MATCH :FileIdentifier;",
    "SELECT * FROM CachedLocalFileInfo WHERE LocalFilePath MATCH :LocalFilePath LIMIT 1;",
    "INSERT OR REPLACE INTO CachedLocalFileInfo VALUES(:LocalFilePath,:ModificationTime,:CpuTypes);",
};

// One schema step: its statements run in one transaction, the last one setting the version.
const char* const kMigrationFrom1[] = {
    "ALTER TABLE CachedPlugins ADD PresetPath TEXT", "ALTER TABLE CachedPlugins ADD BankPath TEXT",
    "ALTER TABLE CachedPlugins ADD IsFavourite BOOL", "PRAGMA user_version=2", nullptr};
// Renames two columns by building a new table and copying the rows. The two column lists are
// paired by position, which is how DisplayInBrowsers becomes IsVisible and IsFavourite becomes
// IsFavorite.
const char* const kMigrationFrom2[] = {
    "ALTER TABLE CachedPlugins RENAME TO CachedPluginsOld",
    "CREATE TABLE CachedPlugins(FileIdentifier TEXT PRIMARY KEY ASC,DocumentIdentifier TEXT,LocalFilePath "
    "TEXT,PresetPath TEXT,BankPath TEXT,IsSynth BOOL,IsVisible BOOL,IsFavorite BOOL,DisplayName "
    "TEXT,ShortDisplayName TEXT,NeedsStaticProcessingBuffer BOOL,EnableAutoSuspending BOOL,"
    "SupportsMultiProcessors BOOL)",
    "INSERT INTO CachedPlugins(FileIdentifier,DocumentIdentifier,LocalFilePath,PresetPath,BankPath,IsSynth,"
    "IsVisible,IsFavorite,DisplayName,ShortDisplayName,NeedsStaticProcessingBuffer,EnableAutoSuspending,"
    "SupportsMultiProcessors) SELECT "
    "FileIdentifier,DocumentIdentifier,LocalFilePath,PresetPath,BankPath,IsSynth,DisplayInBrowsers,IsFavourite,"
    "DisplayName,ShortDisplayName,NeedsStaticProcessingBuffer,EnableAutoSuspending,SupportsMultiProcessors FROM "
    "CachedPluginsOld",
    "DROP TABLE CachedPluginsOld", "PRAGMA user_version=3", nullptr};
// ALTER TABLE can only append a column, so the table is rebuilt to get IsBridged behind
// LocalFilePath. The copy leaves the new column null, and the UPDATE then gives each row a 0.
const char* const kMigrationFrom3[] = {
    "ALTER TABLE CachedPlugins RENAME TO CachedPluginsOld",
    "CREATE TABLE CachedPlugins(FileIdentifier TEXT PRIMARY KEY ASC,DocumentIdentifier TEXT,LocalFilePath "
    "TEXT,IsBridged BOOL,PresetPath TEXT,BankPath TEXT,IsSynth BOOL,IsVisible BOOL,IsFavorite BOOL,DisplayName "
    "TEXT,ShortDisplayName TEXT,NeedsStaticProcessingBuffer BOOL,EnableAutoSuspending BOOL,"
    "SupportsMultiProcessors BOOL)",
    "INSERT INTO CachedPlugins(FileIdentifier,DocumentIdentifier,LocalFilePath,PresetPath,BankPath,IsSynth,"
    "IsVisible,IsFavorite,DisplayName,ShortDisplayName,NeedsStaticProcessingBuffer,EnableAutoSuspending,"
    "SupportsMultiProcessors) SELECT "
    "FileIdentifier,DocumentIdentifier,LocalFilePath,PresetPath,BankPath,IsSynth,IsVisible,IsFavorite,"
    "DisplayName,ShortDisplayName,NeedsStaticProcessingBuffer,EnableAutoSuspending,SupportsMultiProcessors FROM "
    "CachedPluginsOld",
    "UPDATE CachedPlugins SET IsBridged='0';", "DROP TABLE CachedPluginsOld", "PRAGMA user_version=4", nullptr};
// ShortDisplayName stands twice in the SELECT on purpose: the second one fills the new
// FavoriteDisplayName, so existing plug-ins start with their short name there.
const char* const kMigrationFrom4[] = {
    "ALTER TABLE CachedPlugins RENAME TO CachedPluginsOld",
    "CREATE TABLE CachedPlugins(FileIdentifier TEXT PRIMARY KEY ASC,DocumentIdentifier TEXT,LocalFilePath "
    "TEXT,IsBridged BOOL,PresetPath TEXT,BankPath TEXT,IsSynth BOOL,IsVisible BOOL,IsFavorite BOOL,DisplayName "
    "TEXT,ShortDisplayName TEXT,FavoriteDisplayName TEXT,NeedsStaticProcessingBuffer BOOL,EnableAutoSuspending "
    "BOOL,SupportsMultiProcessors BOOL)",
    "INSERT INTO CachedPlugins(FileIdentifier,DocumentIdentifier,LocalFilePath,IsBridged,PresetPath,BankPath,"
    "IsSynth,IsVisible,IsFavorite,DisplayName,ShortDisplayName,FavoriteDisplayName,NeedsStaticProcessingBuffer,"
    "EnableAutoSuspending,SupportsMultiProcessors) SELECT "
    "FileIdentifier,DocumentIdentifier,LocalFilePath,IsBridged,PresetPath,BankPath,IsSynth,IsVisible,IsFavorite,"
    "DisplayName,ShortDisplayName,ShortDisplayName,NeedsStaticProcessingBuffer,EnableAutoSuspending,"
    "SupportsMultiProcessors FROM CachedPluginsOld",
    "DROP TABLE CachedPluginsOld", "PRAGMA user_version=5", nullptr};
const char* const kMigrationFrom5[] = {kCreateLocalFileInfoTable, "PRAGMA user_version=6", nullptr};
// Adds IsDpiAware, with 0 in the rows that exist. A database that goes on to the next step gets 1
// in those rows there.
const char* const kMigrationFrom6[] = {
    "ALTER TABLE CachedPlugins RENAME TO CachedPluginsOld", kCreatePluginsTable,
    "INSERT INTO CachedPlugins(FileIdentifier,DocumentIdentifier,LocalFilePath,IsBridged,PresetPath,BankPath,"
    "IsSynth,IsVisible,IsFavorite,DisplayName,ShortDisplayName,FavoriteDisplayName,NeedsStaticProcessingBuffer,"
    "EnableAutoSuspending,SupportsMultiProcessors) SELECT "
    "FileIdentifier,DocumentIdentifier,LocalFilePath,IsBridged,PresetPath,BankPath,IsSynth,IsVisible,IsFavorite,"
    "DisplayName,ShortDisplayName,FavoriteDisplayName,NeedsStaticProcessingBuffer,EnableAutoSuspending,"
    "SupportsMultiProcessors FROM CachedPluginsOld",
    "UPDATE CachedPlugins SET IsDpiAware='0';", "DROP TABLE CachedPluginsOld", "PRAGMA user_version=7", nullptr};
const char* const kMigrationFrom7[] = {"UPDATE CachedPlugins SET IsDpiAware='1';", "PRAGMA user_version=8",
                                       nullptr};
// Entry N - 1 leads from version N to N + 1, and each list ends with a null pointer that stops the
// loop in Migrate. The seven entries lead up to version 8; raising kSchemaVersion further needs
// one more entry, or Migrate reads past the end.
const char* const* const kMigrations[] = {kMigrationFrom1, kMigrationFrom2, kMigrationFrom3, kMigrationFrom4,
                                          kMigrationFrom5, kMigrationFrom6, kMigrationFrom7};

// Run on the exported copy only. Identifiers, names and processing flags stay; paths are emptied,
// each plug-in becomes visible and none is a favourite or bridged.
const char* const kExportStatements[] = {
    "UPDATE CachedPlugins SET LocalFilePath='',IsBridged='0',PresetPath='',BankPath='',IsVisible=1,IsFavorite=0;",
    "DELETE FROM CachedLocalFileInfo;"};

// Values are bound as text. The BOOL columns have numeric affinity in SQLite, so "1" is stored as
// the number 1 and ColumnInt reads it back.
TString BoolText(bool value) { return TString(value ? u"1" : u"0"); }

}  // namespace

TAudioPluginCache::TAudioPluginCache(const TString& path, bool caseSensitive)
    : mPath(path), mCaseSensitive(caseSensitive) {
  OpenDatabase();
}

TAudioPluginCache::~TAudioPluginCache() { CloseDatabase(); }

bool TAudioPluginCache::IsOpen() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mDatabase && mDatabase->IsOpen();
}

bool TAudioPluginCache::Matches(void* context, const TString& first, const TString& second) {
  // A plain function pointer is registered, so the cache arrives as the context. It must stay at
  // its address while its database is open.
  return CacheIdentifiersMatch(static_cast<TAudioPluginCache*>(context)->mCaseSensitive, first, second);
}

void TAudioPluginCache::OpenDatabase() {
  const TCacheDatabaseTexts texts = {
      "Failed to open the plugin cache database '%s'. Will try to create a new one...", 1,
      "Database recreation failed. Please try to manually delete the database file '%s', then restart "
      "$MProductString...",
      "Failed to load the plugin database '%s'. The database was saved with an incompatible, newer version of "
      "$MProductString. Will try to recreate the database now..."};
  OpenCacheDatabase(mDatabase, mPath, kSchemaVersion, texts, {u"CachedPlugins", u"CachedLocalFileInfo"},
                    &TAudioPluginCache::Matches, this, [this](int found) {
                      // SQLite reports user_version 0 for a database in which it was never set, so
                      // 0 means that the tables are still to be made. A version equal to
                      // kSchemaVersion needs neither branch.
                      if (found == 0) {
                        CreateTables();
                      } else if (found < kSchemaVersion) {
                        Migrate(found);
                      }
                    });
}

bool TAudioPluginCache::ReadOrRecreate(const std::function<bool()>& read) {
  // A closed database answers false without running the read. The reads fetch their statement
  // inside the function they pass, because CloseDatabase destroys the prepared statements and a
  // reference taken earlier would not survive a reopening.
  return IsOpen() && ReadCacheOrRecreate(
                         mPath, read, [this] { CloseDatabase(); }, [this] { OpenDatabase(); });
}

void TAudioPluginCache::CreateTables() {
  TSqliteTransaction transaction(*mDatabase);
  mDatabase->Execute(TString(kCreatePluginsTable));
  mDatabase->Execute(TString(kCreateLocalFileInfoTable));
  // Written in the same transaction as the tables, so the file never carries the version number
  // without them.
  mDatabase->Execute(TString("PRAGMA user_version=") + IntToString(kSchemaVersion));
  transaction.Commit();
}

void TAudioPluginCache::Migrate(int fromVersion) {
  for (int version = fromVersion; version < kSchemaVersion; ++version) {
    // One transaction per step: if a step fails, the database keeps the last version that was
    // completed and can continue from there. With kSchemaVersion at 8, a database of version 5
    // runs entries 4, 5 and 6 and passes through versions 6 and 7.
    TSqliteTransaction transaction(*mDatabase);
    for (const char* const* statement = kMigrations[version - 1]; *statement; ++statement) {
      mDatabase->Execute(TString(*statement));
    }
    transaction.Commit();
  }
  // SQLite refuses VACUUM inside a transaction, so it runs after the last commit. It gives back
  // the space of the tables that were rebuilt and dropped.
  mDatabase->Execute(TString("VACUUM"));
}

void TAudioPluginCache::CloseDatabase() {
  // Statements go before the database they were prepared on, since SQLite needs them finalised to
  // close a connection.
  for (std::unique_ptr<TSqliteStatement>& statement : mStatements) {
    statement.reset();
  }
  mDatabase.reset();
}

TSqliteStatement& TAudioPluginCache::Statement(TStatementKind kind) {
  // Prepared on first use and reused afterwards. The reference is good until CloseDatabase; the
  // database must be open.
  if (!mStatements[kind]) {
    mStatements[kind] = std::make_unique<TSqliteStatement>(*mDatabase, kPluginStatements[kind]);
  }
  return *mStatements[kind];
}

void TAudioPluginCache::ReadRow(TSqliteStatement& statement, TAudioPluginInfo& info) {
  // Starts at column 1: column 0 is the file identifier, which each caller sets in its own way
  // before calling this.
  info.mDocumentIdentifier = statement.ColumnText(1);
  info.mLocalFilePath = statement.ColumnText(2);
  info.mIsBridged = statement.ColumnInt(3) != 0;
  info.mPresetPath = statement.ColumnText(4);
  info.mBankPath = statement.ColumnText(5);
  info.mIsSynth = statement.ColumnInt(6) != 0;
  info.mIsVisible = statement.ColumnInt(7) != 0;
  info.mIsFavorite = statement.ColumnInt(8) != 0;
  info.mIsDpiAware = statement.ColumnInt(9) != 0;
  info.mDisplayName = statement.ColumnText(10);
  info.mShortDisplayName = statement.ColumnText(11);
  info.mFavoriteDisplayName = statement.ColumnText(12);
  info.mNeedsStaticProcessingBuffer = statement.ColumnInt(13) != 0;
  info.mEnableAutoSuspending = statement.ColumnInt(14) != 0;
  info.mSupportsMultiProcessors = statement.ColumnInt(15) != 0;
}

bool TAudioPluginCache::FindByFileIdentifier(const TString& fileName, const TString& subIdentifier,
                                             TAudioPluginInfo& info) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ReadOrRecreate([&] {
    TAudioPluginInfo key;
    key.mFileName = fileName;
    key.mSubIdentifier = subIdentifier;
    TSqliteStatement& statement = Statement(kFindByFileIdentifier);
    // The key is built by the same FileIdentifier() that Insert stores, so both sides combine file
    // name and sub-identifier alike.
    statement.BindText(1, key.FileIdentifier());
    if (!statement.Step()) {
      return false;
    }
    // The caller's spelling is kept, which can differ from the stored one when case is ignored.
    // Without a row, info is left untouched.
    info.mFileName = fileName;
    info.mSubIdentifier = subIdentifier;
    ReadRow(statement, info);
    // Only after ReadRow, because the reset ends the row and its column values with it.
    statement.Reset();
    return true;
  });
}

bool TAudioPluginCache::FindByDocumentIdentifier(const TString& documentIdentifier, TAudioPluginInfo& info) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ReadOrRecreate([&] {
    TSqliteStatement& statement = Statement(kFindByDocumentIdentifier);
    statement.BindText(1, documentIdentifier);
    if (!statement.Step()) {
      return false;
    }
    // Here the caller knows only the document identifier, so file name and sub-identifier are
    // taken from the stored column 0.
    info.SetFileIdentifier(statement.ColumnText(0));
    ReadRow(statement, info);
    statement.Reset();
    return true;
  });
}

// The values must stand in the order of the statement's parameters: values[0] goes to parameter 1.
// Callers check IsOpen first, as the database is used here without a check. A failure leaves by
// exception before the commit.
void TAudioPluginCache::ExecuteWrite(TStatementKind kind, const std::vector<TString>& values) {
  TSqliteTransaction transaction(*mDatabase);
  TSqliteStatement& statement = Statement(kind);
  for (std::size_t index = 0; index < values.size(); ++index) {
    statement.BindText(static_cast<int>(index) + 1, values[index]);
  }
  statement.ExecuteNoResult();
  transaction.Commit();
}

void TAudioPluginCache::Insert(const TAudioPluginInfo& info) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsOpen()) {
    return;
  }
  // A plain INSERT: a second row with the same file identifier violates the primary key and fails.
  // The order is that of the table's columns.
  ExecuteWrite(kInsert, {info.FileIdentifier(), info.mDocumentIdentifier, info.mLocalFilePath,
                         BoolText(info.mIsBridged), info.mPresetPath, info.mBankPath, BoolText(info.mIsSynth),
                         BoolText(info.mIsVisible), BoolText(info.mIsFavorite), BoolText(info.mIsDpiAware),
                         info.mDisplayName, info.mShortDisplayName, info.mFavoriteDisplayName,
                         BoolText(info.mNeedsStaticProcessingBuffer), BoolText(info.mEnableAutoSuspending),
                         BoolText(info.mSupportsMultiProcessors)});
  mModified = true;
}

void TAudioPluginCache::Update(const TAudioPluginInfo& info) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsOpen()) {
    return;
  }
  // The row is found by document identifier, the last value. Location and preset paths are not
  // written here; UpdateLocation does that.
  ExecuteWrite(kUpdate, {BoolText(info.mIsSynth), BoolText(info.mIsVisible), BoolText(info.mIsFavorite),
                         BoolText(info.mIsDpiAware), info.mDisplayName, info.mShortDisplayName,
                         info.mFavoriteDisplayName, BoolText(info.mNeedsStaticProcessingBuffer),
                         BoolText(info.mEnableAutoSuspending), BoolText(info.mSupportsMultiProcessors),
                         info.mDocumentIdentifier});
  mModified = true;
}

void TAudioPluginCache::UpdateLocation(const TAudioPluginInfo& info) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsOpen()) {
    return;
  }
  // mModified is left alone: the four columns written here are among those ExportTemplate empties,
  // so an exported copy would not differ.
  ExecuteWrite(kUpdateLocation, {info.mLocalFilePath, BoolText(info.mIsBridged), info.mPresetPath, info.mBankPath,
                                 info.FileIdentifier()});
}

int64_t TAudioPluginCache::ModificationTimeOf(const TString& path) {
  // A plug-in can be a folder, as VST3 bundles are, so the folder is tried first and anything else
  // is asked as a file.
  const TDirectory folder(path);
  if (folder.Exists()) {
    return folder.ModificationTime(false);
  }
  return TFile(path).ModificationTime();
}

bool TAudioPluginCache::FindLocalFileInfo(const TString& path, std::vector<TString>& cpuTypes) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  cpuTypes.clear();
  TString storedTime;
  TString types;
  const bool found = ReadOrRecreate([&] {
    TSqliteStatement& statement = Statement(kFindLocalFileInfo);
    statement.BindText(1, path);
    if (!statement.Step()) {
      return false;
    }
    storedTime = statement.ColumnText(1);
    types = statement.ColumnText(2);
    statement.Reset();
    return true;
  });
  // The entry counts only while the path still has the modification time it was stored with. After
  // any change of that time the answer is false with an empty list, and the caller has to
  // determine the CPU types again.
  if (!found || storedTime != Int64Text(ModificationTimeOf(path))) {
    return false;
  }
  // Names are normalised on reading: "X64, Arm64," gives "x64" and "arm64". An entry stored
  // without types still answers true, with an empty list.
  for (TString name : types.SplitAtChar(u',')) {
    name.Trim();
    name.ToLower();
    if (!name.IsEmpty()) {
      cpuTypes.push_back(name);
    }
  }
  return true;
}

void TAudioPluginCache::StoreLocalFileInfo(const TString& path, const std::vector<TString>& cpuTypes) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsOpen()) {
    return;
  }
  TStringDeque names(cpuTypes.begin(), cpuTypes.end());
  // The row of the same path is replaced, so its time and types are always stored together. The
  // names are joined with commas, so a name that contains one would come back as two.
  ExecuteWrite(kStoreLocalFileInfo,
               {path, Int64Text(ModificationTimeOf(path)), TString::Join(names, TString(u","))});
}

bool TAudioPluginCache::ExportTemplate(const TString& targetPath) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsOpen()) {
    return false;
  }
  // Closed so that the file is complete and not in use while it is copied. Every path below this
  // reaches the reopening at the end unless an exception leaves the method.
  CloseDatabase();
  bool written = false;
  if (CopyFileOrFolder(mPath, targetPath)) {
    // The copy is opened as a cache of its own, which gives it the same matching function and
    // schema check. It is closed again at the end of this block, before this cache reopens its own
    // file.
    TAudioPluginCache copy(targetPath, mCaseSensitive);
    if (copy.IsOpen()) {
      try {
        // Declared inside the try block, so the transaction ends before the copy closes its
        // database. If a statement fails, the changes are not committed, the message is shown and
        // the result is false, but the copied file stays at the target path.
        TSqliteTransaction transaction(*copy.mDatabase);
        for (const char* statement : kExportStatements) {
          copy.mDatabase->Execute(TString(statement));
        }
        transaction.Commit();
        written = true;
      } catch (const TReadableException& exception) {
        ShowStatusMessage(exception.Message(), 2);
      }
    }
  }
  OpenDatabase();
  mModified = false;
  return written;
}
