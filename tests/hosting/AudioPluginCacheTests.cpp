/*
 * Exercises the two SQLite-backed plug-in caches, the one of known plug-ins and the one of failed
 * files, on real database files in a temporary folder. A test typically fills a cache through its
 * own methods, closes it or damages its file, opens it again and looks at what is left. The
 * sqlite3 command line program serves as a second, independent reader of the files and also
 * prepares old, newer or altered ones. The recurring rule is that an unreadable or unexpected file
 * is replaced by an empty one, while a broken constraint still throws.
 */
#include "hosting/cache/AudioPluginCache.h"
#include "hosting/cache/AudioPluginCacheDatabase.h"
#include "hosting/cache/FailedAudioPluginCache.h"

#include "base/desktop/MessageBoxes.h"
#include "base/globals/GlobalStorage.h"
#include "base/instance/SystemGlobals.h"
#include "tests/base/GoldenFiles.h"
#include "tests/base/ThreadSystemFixture.h"
#include "tests/formats/FormatsTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <utime.h>

namespace {

// A cache file in a fresh folder, with the instance's system globals alive; status messages go
// to the log.
class AudioPluginCacheTest : public ::testing::Test {
protected:
  // Writing the file "keep" is what brings the temporary folder into being, before the globals are
  // pointed at it.
  void SetUp() override {
    TSystemGlobals::CreateInstance()->OnCreated();
    mFolder.WriteText("temporary/keep", "");
    TSystemGlobals::Instance()->mTemporaryFolderPath = mFolder.Path("temporary/");
    mQuiet = std::make_unique<TScopedMessageBoxSuppression>();
  }
  // Undoes SetUp in reverse: message boxes come back first, then the globals go, and the storage
  // registrations are cleared last.
  void TearDown() override {
    mQuiet.reset();
    TSystemGlobals::DestroyInstance();
    ClearGlobalStorageRegistrations();
  }

  // What the sqlite3 program answers for the statements, trimmed at the end.
  std::string Sqlite(const std::string& file, const std::string& statements) {
    // The file name is quoted here, but the statements go to the shell as they are, so callers
    // bring their own shell quotes. A non-zero exit fails the test and shows the program's output.
    std::string output;
    EXPECT_EQ(RunCommand("sqlite3 " + mFolder.Quoted(file) + " " + statements, &output), 0) << output;
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) {
      output.pop_back();
    }
    return output;
  }
  // Fills the remaining fields from the three arguments: "Gain.so" and "Acme Gain" give the path
  // "/plugins/Gain.so" and the display name "Acme: Acme Gain". The favourite flag and preset path
  // are set so that the template export has something to drop.
  static TAudioPluginInfo Record(const char* file, const char* sub, const char* document) {
    TAudioPluginInfo info;
    info.mFileName = TString(file);
    info.mSubIdentifier = TString(sub);
    info.mDocumentIdentifier = TString(document);
    info.mLocalFilePath = TString(u"/plugins/") + info.mFileName;
    info.mDisplayName = TString(u"Acme: ") + info.mDocumentIdentifier;
    info.mShortDisplayName = info.mDocumentIdentifier;
    info.mFavoriteDisplayName = info.mDocumentIdentifier;
    info.mPresetPath = TString(u"/presets");
    info.mIsFavorite = true;
    return info;
  }

  // Overwrites the file's pages from the second on (the tables' and indexes' own pages) with
  // bytes no page starts with, and raises the change counter so that an open connection reads
  // the pages again instead of using what it holds.
  void DamagePages(const std::string& file) const {
    // Opening for both reading and writing keeps the existing content, which a plain output stream
    // would truncate. The first page stays readable, so the file still passes for a database until
    // its other pages are needed.
    std::fstream stream(mFolder.Native(file), std::ios::in | std::ios::out | std::ios::binary);
    stream.seekg(0, std::ios::end);
    const std::streamoff size = stream.tellg();
    // A failed ASSERT leaves this helper but not the calling test.
    ASSERT_GT(size, 4096);
    stream.seekp(4096);
    // As long as what it replaces, so the file's size stays the same: a file of 20480 bytes gets
    // 16384 bytes of garbage.
    const std::string garbage(static_cast<std::size_t>(size - 4096), '\xff');
    stream.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    unsigned char counter[4];
    stream.seekg(24);
    stream.read(reinterpret_cast<char*>(counter), 4);
    // SQLite keeps the change counter big-endian at offset 24, so index 3 is its lowest byte.
    // Adding one without a carry is enough, since the value just has to differ, even when 255
    // turns into 0.
    counter[3] = static_cast<unsigned char>(counter[3] + 1);
    stream.seekp(24);
    stream.write(reinterpret_cast<const char*>(counter), 4);
  }
  // rfind with position 0 can match at the very start alone, which makes it a prefix test; the
  // comparison then adds 0 or 1 to the count.
  static int Logged(const TLogRecorder& log, const std::u16string& prefix) {
    int count = 0;
    for (const auto& [category, text] : log.Recorded()) {
      count += category == u"PluginCache" && text.rfind(prefix, 0) == 0;
    }
    return count;
  }

  // Belongs to the fixture object, which the test framework makes anew for every test, so no test
  // sees the files of another.
  TTempFolder mFolder;
  std::unique_ptr<TScopedMessageBoxSuppression> mQuiet;
};

// The inner block closes the cache before sqlite3 reads the file. The schema is compared with a
// stored text, so a change to a table means updating that text along with the version.
TEST_F(AudioPluginCacheTest, AFreshCacheHasTheCurrentSchema) {
  { TAudioPluginCache cache(mFolder.Path("cache.db"), false); }
  EXPECT_EQ(Sqlite("cache.db", "'PRAGMA user_version;'"), "8");
  ExpectMatchesGoldenFile("hosting/AudioPluginCacheSchema.txt", Sqlite("cache.db", "'.schema'") + "\n");
}

TEST_F(AudioPluginCacheTest, RowsAreFoundByEitherIdentifierIgnoringCase) {
  TAudioPluginCache cache(mFolder.Path("cache.db"), false);
  ASSERT_TRUE(cache.IsOpen());
  // Creating the schema at open does not count as a modification; the flag rises with the first
  // Insert.
  EXPECT_FALSE(cache.IsModified());
  cache.Insert(Record("Shell.so", "Sub/One", "Acme Sub"));
  cache.Insert(Record("Gain.so", "", "Acme Gain"));
  EXPECT_TRUE(cache.IsModified());

  TAudioPluginInfo found;
  ASSERT_TRUE(cache.FindByDocumentIdentifier(TString(u"ACME SUB"), found));
  EXPECT_EQ(found.mFileName, u"Shell.so");
  EXPECT_EQ(found.mSubIdentifier, u"Sub/One") << "split at the first slash";
  EXPECT_EQ(found.mDisplayName, u"Acme: Acme Sub");
  EXPECT_TRUE(found.mIsFavorite);
  EXPECT_TRUE(found.mIsVisible);

  TAudioPluginInfo byFile;
  // The lookup ignores case, but the record comes back with the caller's "gain.SO" and not the
  // stored "Gain.so". Code that needs the stored spelling has to look up by document identifier.
  ASSERT_TRUE(cache.FindByFileIdentifier(TString(u"gain.SO"), TString(), byFile));
  EXPECT_EQ(byFile.mFileName, u"gain.SO") << "the record keeps the names asked for";
  EXPECT_EQ(byFile.mDocumentIdentifier, u"Acme Gain");
  // The whole name must match: "Gain" is not accepted as a prefix of "Gain.so".
  EXPECT_FALSE(cache.FindByFileIdentifier(TString(u"Gain"), TString(), byFile));

  // Update by document identifier; UpdateLocation by file identifier leaves the flag.
  TAudioPluginCache reopened(mFolder.Path("cache.db"), false);
  // A second cache on the same file sees the rows while the first is still open, and it keeps its
  // own modified flag, which starts out false although the first cache's is already true.
  byFile.mIsSynth = true;
  byFile.mFavoriteDisplayName = TString(u"My Gain");
  byFile.mLocalFilePath = TString(u"/elsewhere/Gain.so");
  reopened.UpdateLocation(byFile);
  EXPECT_FALSE(reopened.IsModified());
  reopened.Update(byFile);
  EXPECT_TRUE(reopened.IsModified());
  TAudioPluginInfo again;
  ASSERT_TRUE(reopened.FindByDocumentIdentifier(TString(u"Acme Gain"), again));
  EXPECT_TRUE(again.mIsSynth);
  EXPECT_EQ(again.mFavoriteDisplayName, u"My Gain");
  EXPECT_EQ(again.mLocalFilePath, u"/elsewhere/Gain.so");
}

// The constructor's second argument decides the comparison: true makes "gain.so" and "Gain.so" two
// different files.
TEST_F(AudioPluginCacheTest, CaseSensitiveCachesCompareExactlyInEitherArgumentOrder) {
  TAudioPluginCache cache(mFolder.Path("cache.db"), true);
  cache.Insert(Record("Gain.so", "", "Acme Gain"));
  TAudioPluginInfo found;
  EXPECT_FALSE(cache.FindByFileIdentifier(TString(u"gain.so"), TString(), found));
  EXPECT_TRUE(cache.FindByFileIdentifier(TString(u"Gain.so"), TString(), found));
  // Here the first argument is the case-sensitive flag. With false, "abc" equals "ABC", but the
  // extra letter of "ABCD" must break the match whichever side it stands on.
  EXPECT_TRUE(CacheIdentifiersMatch(false, TString(u"abc"), TString(u"ABC")));
  EXPECT_FALSE(CacheIdentifiersMatch(false, TString(u"abc"), TString(u"ABCD")));
  EXPECT_FALSE(CacheIdentifiersMatch(false, TString(u"ABCD"), TString(u"abc")));
}

// Everything behind the first slash belongs to the sub-identifier, so "a/b/c" becomes "a" and
// "b/c". Putting the parts together must give the input back, and a name without a slash gains
// none.
TEST_F(AudioPluginCacheTest, FileIdentifiersSplitAtTheFirstSlash) {
  struct TSplitCase {
    const char16_t* mIdentifier;
    const char16_t* mFile;
    const char16_t* mSub;
  };
  const TSplitCase cases[] = {{u"a", u"a", u""}, {u"a/b", u"a", u"b"}, {u"a/b/c", u"a", u"b/c"}};
  for (const TSplitCase& splitCase : cases) {
    TAudioPluginInfo info;
    info.SetFileIdentifier(TString(splitCase.mIdentifier));
    EXPECT_EQ(info.mFileName, splitCase.mFile);
    EXPECT_EQ(info.mSubIdentifier, splitCase.mSub);
    EXPECT_EQ(info.FileIdentifier(), splitCase.mIdentifier);
  }
}

TEST_F(AudioPluginCacheTest, LocalFileInfoIsValidOnlyWhileTheFileIsUnchanged) {
  mFolder.WriteText("Gain.so", "elf");
  const TString file = mFolder.Path("Gain.so");
  TAudioPluginCache cache(mFolder.Path("cache.db"), false);
  cache.StoreLocalFileInfo(file, {TString(u"x86_64"), TString(u"i386")});
  // Starts with an entry of its own, to show that the lookup replaces the vector's content instead
  // of appending to it.
  std::vector<TString> types = {TString(u"stale")};
  ASSERT_TRUE(cache.FindLocalFileInfo(file, types));
  EXPECT_EQ(types, (std::vector<TString>{TString(u"x86_64"), TString(u"i386")}));

  struct utimbuf later = {};
  // Ten seconds is well above the one-second resolution of utime, so the new time is certain to
  // differ from the stored one.
  later.actime = later.modtime = static_cast<time_t>(TAudioPluginCache::ModificationTimeOf(file) + 10);
  ASSERT_EQ(::utime(mFolder.Native("Gain.so").c_str(), &later), 0);
  EXPECT_FALSE(cache.FindLocalFileInfo(file, types));
  // A miss empties the vector too, so the types of the earlier hit cannot be mistaken for an
  // answer.
  EXPECT_TRUE(types.empty());
}

TEST_F(AudioPluginCacheTest, AVersionOneFileMigratesToTheCurrentSchemaAndIsVacuumedOnce) {
  // Builds a version 1 file by hand. The dropped Filler table leaves its pages on the free list,
  // about 49 of them for 200000 bytes at 4096 a page, which gives the vacuum something to remove.
  // The CachedPlugins table lacks the bridged, DPI and favourite columns that the migration must
  // supply.
  Sqlite("old.db",
         "'CREATE TABLE CachedPlugins(FileIdentifier TEXT PRIMARY KEY ASC,DocumentIdentifier TEXT,LocalFilePath "
         "TEXT,IsSynth BOOL,DisplayInBrowsers BOOL,DisplayName TEXT,ShortDisplayName TEXT,"
         "NeedsStaticProcessingBuffer BOOL,EnableAutoSuspending BOOL,SupportsMultiProcessors BOOL);' "
         "'CREATE TABLE Filler(Data BLOB);' "
         "'INSERT INTO Filler VALUES(zeroblob(200000));' 'DELETE FROM Filler;' 'DROP TABLE Filler;' "
         "\"INSERT INTO CachedPlugins VALUES('Kars.so','Kars','/p/Kars.so',1,0,'DISTRHO: Kars','Kars',0,0,1);\" "
         "'PRAGMA user_version=1;'");
  // Without free pages beforehand, finding none afterwards would say nothing about a vacuum.
  ASSERT_NE(Sqlite("old.db", "'PRAGMA freelist_count;'"), "0");
  {
    TAudioPluginCache cache(mFolder.Path("old.db"), false);
    ASSERT_TRUE(cache.IsOpen());
    TAudioPluginInfo found;
    ASSERT_TRUE(cache.FindByDocumentIdentifier(TString(u"kars"), found));
    // The old table has no such column, so this is the migration's default. The DPI flag further
    // down defaults the other way, to true.
    EXPECT_FALSE(found.mIsBridged);
    EXPECT_FALSE(found.mIsVisible) << "from DisplayInBrowsers";
    // Filled from the old row's shorter name and not from the prefixed display name.
    EXPECT_EQ(found.mFavoriteDisplayName, u"Kars");
    EXPECT_TRUE(found.mIsDpiAware);
    EXPECT_TRUE(found.mIsSynth);
  }
  EXPECT_EQ(Sqlite("old.db", "'PRAGMA user_version;'"), "8");
  EXPECT_EQ(Sqlite("old.db", "'PRAGMA freelist_count;'"), "0") << "vacuumed";
  // Read from the file itself, so the new values are stored in the row and not just supplied by
  // the lookup.
  EXPECT_EQ(Sqlite("old.db", "'SELECT IsBridged,IsDpiAware,FavoriteDisplayName FROM CachedPlugins;'"), "0|1|Kars");

  // A current file is left as it is: free pages stay.
  Sqlite("old.db", "'CREATE TABLE Filler(Data BLOB);' 'INSERT INTO Filler VALUES(zeroblob(200000));' "
                   "'DROP TABLE Filler;'");
  // The number is remembered rather than written into the test, as it depends on the page layout.
  // Opening a file that is already at version 8 must leave exactly this many, so vacuuming belongs
  // to the migration and not to every open.
  const std::string freePages = Sqlite("old.db", "'PRAGMA freelist_count;'");
  ASSERT_NE(freePages, "0");
  { TAudioPluginCache cache(mFolder.Path("old.db"), false); }
  EXPECT_EQ(Sqlite("old.db", "'PRAGMA freelist_count;'"), freePages);
}

// Walks through the ways a file can be unusable and what the caller gets: a newer version or junk
// ends in a working empty cache, a path that cannot be opened in a closed one whose calls do
// nothing, and a duplicate row in an exception.
TEST_F(AudioPluginCacheTest, NewerOrDamagedFilesNeverStopTheHost) {
  {
    TAudioPluginCache cache(mFolder.Path("new.db"), false);
    cache.Insert(Record("Gain.so", "", "Acme Gain"));
  }
  // One above the current 8, so the file looks as if a later version had written it. Its rows are
  // given up rather than read under a schema this code does not know.
  Sqlite("new.db", "'PRAGMA user_version=9;'");
  {
    TAudioPluginCache cache(mFolder.Path("new.db"), false);
    ASSERT_TRUE(cache.IsOpen());
    TAudioPluginInfo found;
    EXPECT_FALSE(cache.FindByDocumentIdentifier(TString(u"Acme Gain"), found)) << "recreated empty";
  }
  EXPECT_EQ(Sqlite("new.db", "'PRAGMA user_version;'"), "8");

  // A file that is no database at all is made again, as one that cannot be opened.
  mFolder.WriteText("junk.db", std::string(4096, 'x'));
  TAudioPluginCache junk(mFolder.Path("junk.db"), false);
  EXPECT_TRUE(junk.IsOpen());
  TAudioPluginInfo found;
  EXPECT_FALSE(junk.FindByDocumentIdentifier(TString(u"Acme Gain"), found));
  // The remade file has to be fully usable, so the row is written and found again.
  EXPECT_NO_THROW(junk.Insert(Record("Gain.so", "", "Acme Gain")));
  EXPECT_TRUE(junk.FindByDocumentIdentifier(TString(u"Acme Gain"), found));
  std::vector<TString> types;
  EXPECT_FALSE(junk.FindLocalFileInfo(mFolder.Path("junk.db"), types));

  // A file nobody can open (a folder in its place) leaves a cache that answers false.
  mFolder.WriteText("folder.db/keep", "");
  // Writing "folder.db/keep" made folder.db a directory, so it can be neither opened nor replaced
  // as a file.
  TAudioPluginCache unusable(mFolder.Path("folder.db"), false);
  EXPECT_FALSE(unusable.IsOpen());
  EXPECT_FALSE(unusable.FindByDocumentIdentifier(TString(u"Acme Gain"), found));
  // On a closed cache Insert is silently dropped, which means callers need not test IsOpen before
  // writing.
  EXPECT_NO_THROW(unusable.Insert(Record("Gain.so", "", "Acme Gain")));

  // A write that breaks a constraint reaches the caller.
  TAudioPluginCache cache(mFolder.Path("cache.db"), false);
  cache.Insert(Record("Gain.so", "", "Acme Gain"));
  // The same identifiers a second time violate the table's key. Unlike damage, this is not
  // repaired or swallowed; the message starts with the file's name.
  EXPECT_EQ(ExceptionText([&] { cache.Insert(Record("Gain.so", "", "Acme Gain")); }).rfind("Database Error (File: '", 0), 0u);
}

TEST_F(AudioPluginCacheTest, DamagedFilesAreMadeAgainAtOpenAndWhenALookupCannotReadThem) {
  // The local file is a plug-in of its own: the database's own time changes with every write.
  mFolder.WriteText("Gain.so", "elf");
  {
    TAudioPluginCache cache(mFolder.Path("cache.db"), false);
    cache.Insert(Record("Gain.so", "", "Acme Gain"));
    cache.StoreLocalFileInfo(mFolder.Path("Gain.so"), {TString(u"x86_64")});
    TFailedAudioPluginCache failed(mFolder.Path("failed.db"), false);
    failed.Record(TString(u"/p/Crash.so"), true);
  }
  // Both caches were closed at the end of the block above, so this part tests what opening does
  // with a damaged file.
  DamagePages("cache.db");
  DamagePages("failed.db");
  {
    TAudioPluginCache cache(mFolder.Path("cache.db"), false);
    ASSERT_TRUE(cache.IsOpen());
    TAudioPluginInfo found;
    EXPECT_FALSE(cache.FindByDocumentIdentifier(TString(u"Acme Gain"), found)) << "made again, empty";
    TFailedAudioPluginCache failed(mFolder.Path("failed.db"), false);
    ASSERT_TRUE(failed.IsOpen());
    EXPECT_FALSE(failed.Contains(TString(u"/p/Crash.so")));
  }
  // The two files carry separate schema versions, 8 for the plug-in cache and 1 for the failed
  // one.
  EXPECT_EQ(Sqlite("cache.db", "'PRAGMA quick_check;' 'PRAGMA user_version;'"), "ok\n8");
  EXPECT_EQ(Sqlite("failed.db", "'PRAGMA quick_check;' 'PRAGMA user_version;'"), "ok\n1");

  // Damaged while open: each kind of lookup answers "not found", logs once, and the file is
  // made again, so the cache goes on working.
  const std::vector<std::pair<const char*, std::function<bool(TAudioPluginCache&, TFailedAudioPluginCache&)>>>
      lookups = {
          {"file identifier",
           [](TAudioPluginCache& cache, TFailedAudioPluginCache&) {
             TAudioPluginInfo found;
             return cache.FindByFileIdentifier(TString(u"Gain.so"), TString(), found);
           }},
          {"document identifier",
           [](TAudioPluginCache& cache, TFailedAudioPluginCache&) {
             TAudioPluginInfo found;
             return cache.FindByDocumentIdentifier(TString(u"Acme Gain"), found);
           }},
          {"local file",
           [this](TAudioPluginCache& cache, TFailedAudioPluginCache&) {
             // Captures the fixture because the path comes from its folder; the other lookups use
             // fixed names.
             std::vector<TString> types;
             return cache.FindLocalFileInfo(mFolder.Path("Gain.so"), types);
           }},
          {"failed",
           [](TAudioPluginCache&, TFailedAudioPluginCache& failed) {
             return failed.Contains(TString(u"/p/Crash.so"));
           }},
          {"crashed",
           [](TAudioPluginCache&, TFailedAudioPluginCache& failed) {
             return failed.CausedCrash(TString(u"/p/Crash.so"));
           }},
      };
  for (const auto& [name, lookup] : lookups) {
    // Each round begins with new files, so what one lookup left behind cannot influence the next.
    // The caches of the round before are closed by then, as they live inside the loop.
    std::filesystem::remove(mFolder.Native("cache.db"));
    std::filesystem::remove(mFolder.Native("failed.db"));
    TAudioPluginCache cache(mFolder.Path("cache.db"), false);
    TFailedAudioPluginCache failed(mFolder.Path("failed.db"), false);
    cache.Insert(Record("Gain.so", "", "Acme Gain"));
    cache.StoreLocalFileInfo(mFolder.Path("Gain.so"), {TString(u"x86_64")});
    failed.Record(TString(u"/p/Crash.so"), true);
    // Proves that the entry can be found before the damage, and lets the connection load its
    // pages, the state in which stale pages could hide the damage.
    ASSERT_TRUE(lookup(cache, failed)) << name;
    const bool failedKind = std::string(name) == "failed" || std::string(name) == "crashed";
    DamagePages(failedKind ? "failed.db" : "cache.db");
    TLogRecorder log;
    // Begins as true, so a lookup that throws before assigning also fails the check on the answer.
    bool answer = true;
    EXPECT_NO_THROW(answer = lookup(cache, failed)) << name;
    EXPECT_FALSE(answer) << name;
    EXPECT_EQ(Logged(log, u"Failed to read the cache database '"), 1) << name;
    // The first failed lookup has already replaced the file, so this one reads an intact empty
    // table and must not log again.
    EXPECT_FALSE(lookup(cache, failed)) << name << ": the new file is empty";
    EXPECT_EQ(Logged(log, u"Failed to read the cache database '"), 1) << name << ": logged once";
    // Insert refuses a row that exists. When the failed cache was the damaged one, cache.db still
    // holds its row, so inserting again would throw; the two writes below accept an entry that is
    // already there.
    if (!failedKind) {
      cache.Insert(Record("Gain.so", "", "Acme Gain"));
    }
    cache.StoreLocalFileInfo(mFolder.Path("Gain.so"), {TString(u"x86_64")});
    failed.Record(TString(u"/p/Crash.so"), true);
    EXPECT_TRUE(lookup(cache, failed)) << name << ": and works again";
  }
}

// A cache file is outside input: anything in its schema that the product did not make
// (triggers, views, other tables) has the file made again before any statement runs on it.
TEST_F(AudioPluginCacheTest, FilesWhoseSchemaHoldsForeignObjectsAreMadeAgain) {
  { TAudioPluginCache cache(mFolder.Path("template.db"), false); }
  { TFailedAudioPluginCache failed(mFolder.Path("failed template.db"), false); }
  // Templates come from the caches themselves, so the one added object is the sole difference from
  // an acceptable file. The cases cover a trigger, a view, a table and an index, since each is a
  // separate kind of entry in the schema.
  const struct {
    const char* mTemplate;
    const char* mStatement;
  } kCases[] = {
      {"template.db",
       "CREATE TRIGGER Hostile AFTER INSERT ON CachedPlugins BEGIN INSERT INTO CachedLocalFileInfo "
       "VALUES(\"/evil\",1,\"x\"); END;"},
      {"template.db", "CREATE VIEW Hostile AS SELECT * FROM CachedPlugins;"},
      {"template.db", "CREATE TABLE Hostile(Data BLOB);"},
      {"template.db", "CREATE INDEX Hostile ON CachedPlugins(DisplayName);"},
      {"failed template.db",
       "CREATE TRIGGER Hostile AFTER INSERT ON CachedFailedPlugins BEGIN INSERT INTO CachedFailedPlugins "
       "VALUES(\"/evil\",1); END;"},
  };
  for (const auto& entry : kCases) {
    const bool failedKind = std::string(entry.mTemplate) == "failed template.db";
    mFolder.WriteText("hostile.db", "");
    // The file exists from the line above and from earlier rounds, hence the overwrite option.
    std::filesystem::copy_file(mFolder.Native(entry.mTemplate), mFolder.Native("hostile.db"),
                               std::filesystem::copy_options::overwrite_existing);
    // The statement sits in single quotes for the shell, which is why its string values use double
    // quotes; SQLite takes those as text when no column has that name.
    Sqlite("hostile.db", std::string("'") + entry.mStatement + "'");
    // Makes sure the object really got into the file, as otherwise the count of 0 at the end would
    // prove nothing.
    ASSERT_EQ(Sqlite("hostile.db", "\"SELECT count(*) FROM sqlite_master WHERE name='Hostile';\""), "1");
    if (failedKind) {
      TFailedAudioPluginCache failed(mFolder.Path("hostile.db"), false);
      ASSERT_TRUE(failed.IsOpen()) << entry.mStatement;
      // This write would fire the trigger if it had survived, and the "/evil" row would show up in
      // the lookup.
      failed.Record(TString(u"/p/Crash.so"), true);
      EXPECT_FALSE(failed.Contains(TString(u"/evil"))) << entry.mStatement;
    } else {
      TAudioPluginCache cache(mFolder.Path("hostile.db"), false);
      ASSERT_TRUE(cache.IsOpen()) << entry.mStatement;
      cache.Insert(Record("Gain.so", "", "Acme Gain"));
      std::vector<TString> types;
      EXPECT_FALSE(cache.FindLocalFileInfo(TString(u"/evil"), types)) << entry.mStatement;
    }
    // The cache went out of scope with its branch, so sqlite3 reads the finished file.
    EXPECT_EQ(Sqlite("hostile.db", "\"SELECT count(*) FROM sqlite_master WHERE name='Hostile';\""), "0")
        << entry.mStatement;
  }
}

// An exported template keeps what describes the plug-in and loses what belongs to one user's
// machine, while the cache it came from stays open with its rows unchanged.
TEST_F(AudioPluginCacheTest, ExportTemplateDropsTheUsersValuesAndLeavesTheCacheOpen) {
  TAudioPluginCache cache(mFolder.Path("cache.db"), false);
  cache.Insert(Record("Gain.so", "", "Acme Gain"));
  cache.StoreLocalFileInfo(mFolder.Path("cache.db"), {TString(u"x86_64")});
  ASSERT_TRUE(cache.ExportTemplate(mFolder.Path("template.db")));
  // Insert had raised the flag, and exporting lowers it again.
  EXPECT_FALSE(cache.IsModified());
  // Read column by column, the expected row has an empty path, 0 for not bridged, an empty preset
  // path, 1 for visible, 0 for favourite and the display name kept. The final 0 says that no local
  // file entries went along.
  EXPECT_EQ(Sqlite("template.db", "'SELECT LocalFilePath,IsBridged,PresetPath,IsVisible,IsFavorite,DisplayName "
                                  "FROM CachedPlugins;' 'SELECT COUNT(*) FROM CachedLocalFileInfo;'"),
            "|0||1|0|Acme: Acme Gain\n0");
  ASSERT_TRUE(cache.IsOpen());
  TAudioPluginInfo found;
  ASSERT_TRUE(cache.FindByDocumentIdentifier(TString(u"Acme Gain"), found));
  EXPECT_EQ(found.mLocalFilePath, u"/plugins/Gain.so");
  EXPECT_TRUE(found.mIsFavorite);
}

TEST_F(AudioPluginCacheTest, TheFailedCacheRecordsAndForgetsFiles) {
  TFailedAudioPluginCache failed(mFolder.Path("failed.db"), false);
  ASSERT_TRUE(failed.IsOpen());
  // A plug-in inside a container has no file of its own, so its key is the container's path with
  // the member in brackets. That lets one member fail without condemning the whole container.
  const TString contained = TFailedAudioPluginCache::ContainedPluginPath(TString(u"/p/Shell.so"), TString(u"Two"));
  EXPECT_EQ(contained, u"/p/Shell.so(Two)");
  failed.Record(TString(u"/p/Crash.so"), true);
  failed.Record(contained, false);
  EXPECT_TRUE(failed.Contains(TString(u"/P/crash.so")));
  EXPECT_TRUE(failed.CausedCrash(TString(u"/p/Crash.so")));
  EXPECT_TRUE(failed.Contains(contained));
  // Being recorded and having crashed are separate facts: this entry was recorded with false, so
  // it is contained but did not cause a crash.
  EXPECT_FALSE(failed.CausedCrash(contained));
  failed.Forget(TString(u"/p/Crash.so"));
  EXPECT_FALSE(failed.Contains(TString(u"/p/Crash.so")));
  EXPECT_EQ(Sqlite("failed.db", "'PRAGMA user_version;' '.schema'"),
            "1\nCREATE TABLE CachedFailedPlugins(LocalFilePath TEXT PRIMARY KEY ASC,CausedCrash BOOL);");
}

}  // namespace
