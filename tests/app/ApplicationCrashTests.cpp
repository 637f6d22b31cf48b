/*
 * Puts a plug-in application through a fatal error and looks at what remains on disk: a backup of
 * the document and a note, CrashBackup.log, holding that backup's path. A fixed clock makes the
 * backup's name predictable, so the tests can compare whole paths. On the GUI role the backup is
 * there as soon as HandleFatalError returns; from another thread it appears once the GUI role's
 * commands are pumped. The last test carries the note over into a second application's start.
 */
#include "app/application/CrashBackups.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "ApplicationTestSupport.h"
#include "base/threads/ThreadManager.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

// Single-digit values show that the file name gets no padding zeros: 9:07 becomes "9_7".
TCrashBackupTime FirstOfMarchAtSevenPastNine() { return {2026, 3, 1, 9, 7}; }

// The application of a plug-in instance: a fatal error disables it, the host goes on.
class TPluginTestApplication : public TTestApplication {
public:
  using TTestApplication::TTestApplication;
  void BecomePlugin() { mCrashMessageMode = 1; }
};

// A file that can't be opened reads as an empty string, so comparing with a non-empty text also
// checks that the file exists.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ApplicationCrashTest : public ApplicationTest {
protected:
  void SetUp() override {
    ApplicationTest::SetUp();
    // The clock has to be fixed before a fault happens, or the name in BackupPath would not match.
    SetCrashBackupClock(&FirstOfMarchAtSevenPastNine);
  }
  void TearDown() override {
    // The clock is shared by the whole process, so it is put back before other tests run.
    SetCrashBackupClock(nullptr);
    ApplicationTest::TearDown();
  }
  TPluginTestApplication& StartPlugin() {
    auto* application = new TPluginTestApplication(mJournal);
    // The mode is set before Start so that the whole start already runs as a plug-in.
    application->BecomePlugin();
    mApplication = application;
    // This is EXPECT and not ASSERT because ASSERT returns without a value, which a function
    // returning a reference can't do.
    EXPECT_TRUE(application->Start(TStringDeque{TString(u"/usr/bin/host")}));
    TakeJournal();
    return *application;
  }
  // Holds for a document saved as Song.xml under the fixed clock; another document name or time
  // gives another path.
  std::string BackupPath() const { return Path("CrashBackups/Song_3_1_2026__9_7_crash.xml"); }
};

}  // namespace

// The name is the document's base name, then month, day, year, hour and minute. {2026, 3, 1, 9, 7}
// gives "3_1_2026__9_7". An empty path becomes "Untitled", spaces stay, and the extension comes
// from the "*.xml" pattern.
TEST(CrashBackupNameTest, NamesFollowTheDocumentAndTheClock) {
  const struct {
    const char16_t* mDocument;
    TCrashBackupTime mTime;
    const char16_t* mExpected;
  } cases[] = {
      {u"/songs/Song.xml", {2026, 3, 1, 9, 7}, u"Song_3_1_2026__9_7_crash.xml"},
      {u"", {2025, 12, 24, 13, 5}, u"Untitled_12_24_2025__13_5_crash.xml"},
      {u"/a/Late Night.xml", {2024, 1, 31, 0, 0}, u"Late Night_1_31_2024__0_0_crash.xml"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CrashBackupFileName(TString(c.mDocument), c.mTime, TString(u"*.xml")), TString(c.mExpected));
  }
}

TEST_F(ApplicationCrashTest, FatalErrorOnTheGuiSavesTheBackupAndItsNote) {
  TPluginTestApplication& application = StartPlugin();
  application.NewEmptyDocument();
  // Saving gives the document the name from which the backup's name is built.
  ASSERT_TRUE(application.SaveDocumentAs(PathText("Song.xml")));
  application.HandleFatalError("GUI");
  EXPECT_TRUE(application.IsDisabledByFatalError());
  ASSERT_TRUE(std::filesystem::exists(BackupPath()));
  // The note is the bare path: a trailing line break would already fail this comparison.
  EXPECT_EQ(FileText(Path("CrashBackup.log")), BackupPath());
  // A second fault finds the instance disabled and does nothing.
  std::filesystem::remove(BackupPath());
  application.HandleFatalError("GUI");
  EXPECT_FALSE(std::filesystem::exists(BackupPath()));
}

// Links planted at the backup's name and at the note's (as another user of a shared folder or a
// tool could plant them): the backup and the note are written new under their own names, the
// links removed, their targets untouched.
TEST_F(ApplicationCrashTest, TheBackupAndItsNoteAreWrittenNewAndNeverThroughALinkAtTheirNames) {
  TPluginTestApplication& application = StartPlugin();
  application.NewEmptyDocument();
  ASSERT_TRUE(application.SaveDocumentAs(PathText("Song.xml")));
  // The folder must exist before a link can be placed in it, so this also covers a fault that
  // finds the folder already there.
  std::filesystem::create_directories(Path("CrashBackups"));
  for (const char* victim : {"victim.txt", "other-victim.txt"}) {
    std::ofstream(Path(victim), std::ios::binary) << "keep me";
  }
  std::filesystem::create_symlink(Path("victim.txt"), BackupPath());
  std::filesystem::create_symlink(Path("other-victim.txt"), Path("CrashBackup.log"));

  application.HandleFatalError("GUI");
  EXPECT_EQ(FileText(Path("victim.txt")), "keep me");
  EXPECT_EQ(FileText(Path("other-victim.txt")), "keep me");
  for (const std::string& written : {BackupPath(), Path("CrashBackup.log")}) {
    // symlink_status looks at the name itself. A plain status would follow a remaining link and
    // report its target as a regular file.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(written))) << written;
  }
  EXPECT_NE(FileText(BackupPath()).find("<?xml"), std::string::npos) << "the document itself";
  EXPECT_EQ(FileText(Path("CrashBackup.log")), BackupPath());
}

TEST_F(ApplicationCrashTest, WithoutADocumentNoBackupAndNoNote) {
  TPluginTestApplication& application = StartPlugin();
  application.SetDocument(nullptr);
  application.HandleFatalError("GUI");
  EXPECT_TRUE(application.IsDisabledByFatalError());
  EXPECT_FALSE(std::filesystem::exists(Path("CrashBackup.log")));
  // The folder may have been created, as long as nothing was written into it.
  EXPECT_FALSE(std::filesystem::exists(Path("CrashBackups")) && !std::filesystem::is_empty(Path("CrashBackups")));
}

TEST_F(ApplicationCrashTest, PreferenceOffOnlyLogs) {
  TPluginTestApplication& application = StartPlugin();
  application.NewEmptyDocument();
  ASSERT_TRUE(application.SaveDocumentAs(PathText("Song.xml")));
  TGraphPortPrefs::Instance()->mQuitAndSaveBackupOnFatalError.SetValue(false);
  application.HandleFatalError("GUI");
  // The preference object is shared, so the value is restored right after the fault, ahead of the
  // checks.
  TGraphPortPrefs::Instance()->mQuitAndSaveBackupOnFatalError.SetValue(true);
  EXPECT_TRUE(application.IsDisabledByFatalError());
  EXPECT_FALSE(std::filesystem::exists(BackupPath()));
  EXPECT_FALSE(std::filesystem::exists(Path("CrashBackup.log")));
}

TEST_F(ApplicationCrashTest, FatalErrorOffTheGuiAllocatesNothingAndLeavesTheSaveToTheGuiRole) {
  TPluginTestApplication& application = StartPlugin();
  application.NewEmptyDocument();
  ASSERT_TRUE(application.SaveDocumentAs(PathText("Song.xml")));
  // Starting at -1 keeps a thread that never measured apart from one that counted 0 allocations.
  int64_t allocations = -1;
  // Nothing else is queued for the GUI role: its drain runs only what the fault posted.
  PumpUntilIdle();
  ASSERT_FALSE(AnyCommandPending());
  // As at a resume: the host's audio thread finds its role record made ahead.
  TThreadManager::Instance()->PrepareRoleRecords();
  std::thread engine([&] {
    AllocationTrap::TScopedRealtimeThread realtime;
    // The count belongs to the calling thread, so it is read inside the thread, and what creating
    // the thread allocates on the test's side stays out of it.
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    application.HandleFatalError("AUDIO");
    allocations = AllocationTrap::ThreadAllocationCount() - before;
  });
  // After the join the plain variable can be read without an atomic.
  engine.join();
  EXPECT_EQ(allocations, 0);
  EXPECT_TRUE(application.IsDisabledByFatalError());
  // The fault has disabled the instance but written no file yet; pumping the GUI role below
  // performs the save.
  EXPECT_FALSE(std::filesystem::exists(BackupPath()));
  PumpRole(kThreadRoleGui);
  EXPECT_TRUE(std::filesystem::exists(BackupPath()));
  EXPECT_EQ(FileText(Path("CrashBackup.log")), BackupPath());
}

TEST_F(ApplicationCrashTest, AnsweringNoAtTheNextStartDeletesTheNoteAndKeepsTheBackup) {
  TPluginTestApplication& crashed = StartPlugin();
  crashed.NewEmptyDocument();
  ASSERT_TRUE(crashed.SaveDocumentAs(PathText("Song.xml")));
  crashed.HandleFatalError("GUI");
  ASSERT_EQ(FileText(Path("CrashBackup.log")), BackupPath());
  // The bytes are kept so that the end of the test can tell an untouched backup from a rewritten
  // one.
  const std::string backup = FileText(BackupPath());
  ASSERT_FALSE(backup.empty());

  // The next start offers the backup; the user declines.
  TScriptedMessageBoxes boxes(mJournal);
  boxes.mAnswers = {u"No"};
  TTestApplication& next = MakeApplication();
  ASSERT_TRUE(next.Start(TStringDeque{TString(u"/usr/bin/host")}));
  const TApplicationJournal asked = TakeJournal("ask ");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("Would you like to try to recover the document now?"), std::string::npos);
  EXPECT_NE(asked[0].find(BackupPath()), std::string::npos);
  // A recovered backup would show up here as a further entry beside the program path.
  EXPECT_EQ(next.mWorkList, std::vector<std::string>{"/usr/bin/host"}) << "nothing recovered";
  EXPECT_FALSE(std::filesystem::exists(Path("CrashBackup.log")));
  EXPECT_EQ(FileText(BackupPath()), backup) << "the backup stays as it was";
}
