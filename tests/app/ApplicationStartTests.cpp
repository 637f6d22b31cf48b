/*
 * Follows the application from its construction through Start to ShutDown. The tests pass
 * arguments to Start and then look at mWorkList, which the test application's Initialize fills
 * with the arguments that reach it, and at the fixture's journal, where events, questions and
 * status messages are collected. Taking the journal empties it, even when only entries with a
 * certain prefix are asked for, so each check sees just what happened since the last take. Log
 * recorders are set up before the step whose entries they check.
 */
#include "app/application/Application.h"

#include "app/application/CrashBackups.h"
#include "base/files/File.h"
#include "tests/app/ApplicationTestSupport.h"
#include "tests/app/FakeGraphPort.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using ApplicationStartTest = ApplicationTest;

// The texts are read as UTF-8. As in a process's argument list, the first one is the program's
// path; it stays at the head of the work list.
TStringDeque StartArguments(const std::vector<std::string>& texts) {
  TStringDeque arguments;
  for (const std::string& text : texts) {
    arguments.push_back(TString(text.c_str(), TString::kEncodingUtf8));
  }
  return arguments;
}

// The texts of the log entries of one category, in order.
std::vector<std::string> LoggedTexts(const TLogRecorder& log, const char16_t* category) {
  std::vector<std::string> texts;
  for (const auto& [entryCategory, text] : log.Recorded()) {
    if (entryCategory == category) {
      texts.push_back(Utf8Text(TString(text.c_str())));
    }
  }
  return texts;
}

TEST_F(ApplicationStartTest, AStartLoadsThePreferencesAndRunsTheInitialisation) {
  const TLogRecorder log;
  TTestApplication& application = MakeApplication();
  EXPECT_EQ(GetApplication(), &application);
  // The application is registered as soon as it is constructed, but the preferences come into
  // being only during Start.
  EXPECT_EQ(TApplicationPreferences::Instance(), nullptr);
  EXPECT_TRUE(application.Start(StartArguments({"/usr/bin/host", "song.xml"})));
  EXPECT_NE(TApplicationPreferences::Instance(), nullptr);
  EXPECT_TRUE(application.HasStarted());
  EXPECT_TRUE(application.IsRunning());
  EXPECT_FALSE(application.IsDebugMode());
  EXPECT_EQ(application.mWorkList, (std::vector<std::string>{"/usr/bin/host", "song.xml"}));
  EXPECT_EQ(LoggedTexts(log, u"Application"), (std::vector<std::string>{"Loading the preferences...", "Init...", "Init OK"}));
  EXPECT_EQ(TakeJournal(), (TApplicationJournal{"started"}));
}

TEST_F(ApplicationStartTest, AFailedInitialisationLeavesTheApplicationStoppedButStarted) {
  const TLogRecorder log;
  TTestApplication& application = MakeApplication();
  // Has to be set before Start, because Initialize returns this flag as its result.
  application.mInitializes = false;
  EXPECT_FALSE(application.Start(StartArguments({"/usr/bin/host"})));
  // HasStarted tells only that Start was called and stays true after a failure; IsRunning is what
  // tells the two outcomes apart.
  EXPECT_TRUE(application.HasStarted());
  EXPECT_FALSE(application.IsRunning());
  EXPECT_EQ(LoggedTexts(log, u"Application").back(), "Init FAILED");
  EXPECT_EQ(TakeJournal(), TApplicationJournal{}) << "no OnStarted";
}

TEST_F(ApplicationStartTest, DebugSwitchesAreRemovedFromTheWorkList) {
  struct TSwitchCase {
    std::vector<std::string> mArguments;
    std::vector<std::string> mWorkList;
    bool mDebug;
  };
  // A switch counts in any mix of upper and lower case and at any place after the program's path,
  // but only as a whole argument with the right prefix: "--debug" and "/debug" are removed, while
  // "-debug" and "--debugger" stay in the list as ordinary arguments.
  const std::vector<TSwitchCase> cases = {
      {{"/host", "a.xml"}, {"/host", "a.xml"}, false},
      {{"/host", "--debug"}, {"/host"}, true},
      {{"/host", "--debug", "a.xml", "/DEBUG"}, {"/host", "a.xml"}, true},
      {{"/host", "--DeBuG", "/debug"}, {"/host"}, true},
      {{"/host", "-debug", "--debugger"}, {"/host", "-debug", "--debugger"}, false},
  };
  for (const TSwitchCase& testCase : cases) {
    SCOPED_TRACE(testCase.mArguments.back());
    // A new application for each case, so neither the debug mode nor the work list carries over
    // from the case before.
    TTestApplication& application = MakeApplication();
    ASSERT_TRUE(application.Start(StartArguments(testCase.mArguments)));
    EXPECT_EQ(application.mWorkList, testCase.mWorkList);
    EXPECT_EQ(application.IsDebugMode(), testCase.mDebug);
  }
}

TEST_F(ApplicationStartTest, ADocumentAskedForBeforeTheStartIsOpenedByIt) {
  TTestApplication& application = MakeApplication();
  // True here means that the request was accepted, not that a document was loaded. Each later
  // request replaces the one before, so of the three paths only third.xml is still pending.
  EXPECT_TRUE(application.LoadDocument(TString(u"/songs/first.xml"), true));
  EXPECT_TRUE(application.LoadDocument(TString(u"/songs/second.xml"), true));
  application.OpenDocumentLater(TString(u"/songs/third.xml"));
  EXPECT_EQ(application.PendingDocumentPath(), TString(u"/songs/third.xml"));
  EXPECT_EQ(TakeJournal(), TApplicationJournal{}) << "nothing was loaded";
  // The pending document takes the place of the file named in the arguments: "ignored.xml" drops
  // out, the debug switch is removed as usual, and the program's path and third.xml remain. The
  // pending path is then cleared.
  ASSERT_TRUE(application.Start(StartArguments({"/usr/bin/host", "--debug", "ignored.xml"})));
  EXPECT_EQ(application.mWorkList, (std::vector<std::string>{"/usr/bin/host", "/songs/third.xml"}));
  EXPECT_TRUE(application.PendingDocumentPath().IsEmpty());
}

// The recovery offer of a crash backup that the last run noted in "CrashBackup.log": a table of
// what the note holds, the answer, and the resulting work list. The note goes in every case.
TEST_F(ApplicationStartTest, ACrashBackupIsOfferedAndTheNoteIsDeletedWhateverHappens) {
  struct TRecoveryCase {
    const char* mName;
    bool mBackupExists;
    std::string mNote;  // "<backup>" stands for the backup's path
    std::u16string mAnswer;  // empty: boxes suppressed, the question answers -1
    // Whether the question reaches the message box handler at all. It does so only if the note
    // names a backup that exists and boxes are not suppressed.
    bool mAsked;
    bool mRecovered;
  };
  // In the last two cases the backup does exist, so it is the note alone that keeps the question
  // from being asked.
  const std::vector<TRecoveryCase> cases = {
      {"yes", true, "<backup>", u"Yes", true, true},
      {"no", true, "<backup>", u"No", true, false},
      {"suppressed", true, "<backup>", u"", false, false},
      {"the backup is gone", false, "<backup>", u"Yes", false, false},
      {"the note is no text", true, "\xff\xfe\xfd", u"Yes", false, false},
      {"the note is empty", true, "", u"Yes", false, false},
  };
  for (const TRecoveryCase& testCase : cases) {
    SCOPED_TRACE(testCase.mName);
    std::filesystem::create_directories(Path("CrashBackups"));
    const std::string backup = Path("CrashBackups/Song (crashed).xml");
    if (testCase.mBackupExists) {
      WriteTestAppDocument(backup, "crashed");
    } else {
      // The backup written for an earlier case is still there, since a start never deletes it, so
      // this case has to remove it.
      std::filesystem::remove(backup);
    }
    const std::string note = testCase.mNote == "<backup>" ? backup : testCase.mNote;
    WriteTextFile(Utf8Text(CrashBackupLogFilePath()), note);

    // Lives for one case only. An answer left over because nothing was asked goes away with it and
    // cannot answer the next case's question.
    TScriptedMessageBoxes boxes(mJournal);
    boxes.mAnswers = {testCase.mAnswer};
    TTestApplication& application = MakeApplication();
    if (testCase.mAnswer.empty()) {
      // Suppression ends with this block, so it covers the start and nothing after it.
      const TScopedMessageBoxSuppression suppressed;
      ASSERT_TRUE(application.Start(StartArguments({"/usr/bin/host", "a.xml"})));
    } else {
      ASSERT_TRUE(application.Start(StartArguments({"/usr/bin/host", "a.xml"})));
    }
    // Takes the whole journal, so entries such as "started" do not leak into the next case. The
    // handler writes "ask " only for boxes with more than one button.
    const TApplicationJournal asked = TakeJournal("ask ");
    if (testCase.mAsked) {
      EXPECT_EQ(asked, (TApplicationJournal{
                           "ask Korvane Lumbo V1.4.4: Korvane Lumbo was not properly shut down the last time it ran, "
                           "but a backup of the modified document was successfully saved.\n\nYou will find the "
                           "backed-up document at:\n'" +
                           backup + "'\n\nWould you like to try to recover the document now?"}));
    } else {
      EXPECT_EQ(asked, TApplicationJournal{});
    }
    // After a "Yes" the backup replaces a.xml in the work list; in the other cases the arguments
    // pass through unchanged.
    const std::vector<std::string> expectedWorkList =
        testCase.mRecovered ? std::vector<std::string>{"/usr/bin/host", backup}
                            : std::vector<std::string>{"/usr/bin/host", "a.xml"};
    EXPECT_EQ(application.mWorkList, expectedWorkList);
    EXPECT_FALSE(std::filesystem::exists(Utf8Text(CrashBackupLogFilePath())));
    EXPECT_EQ(std::filesystem::exists(backup), testCase.mBackupExists) << "the backup itself stays";
  }
}

TEST_F(ApplicationStartTest, AnUnwritableSettingsFolderIsWarnedAbout) {
  // A settings folder in which no file can be made, whoever runs the test: the process's own
  // folder of the kernel's process file system, reached through a link.
  const std::string home = Path("unwritable-home");
  std::filesystem::create_directories(home + "/Korvane Lumbo");
  // The link itself is the last part of the settings path, which is why only its parent folder is
  // created above.
  std::filesystem::create_directory_symlink("/proc/self", home + "/Korvane Lumbo/V1.4.4");
  {
    const TScopedVariable configHome("XDG_CONFIG_HOME", home);
    // Known folders are cached, so without this SettingsFolder would still give the path from
    // before the variable was changed. The same call is needed again after the block, once the
    // variable has its old value back.
    ForgetKnownFolderCaches();
    const std::string folder = SettingsFolder();
    // Makes sure that the folder being tested really is the link; otherwise the start would probe
    // an ordinary, writable folder.
    ASSERT_EQ(folder, home + "/Korvane Lumbo/V1.4.4/");
    TTestApplication& application = MakeApplication();
    // The start succeeds all the same: the folder's state is only reported, with severity 1, which
    // the journal shows as "status1".
    EXPECT_TRUE(application.Start(StartArguments({"/usr/bin/host"})));
    EXPECT_EQ(TakeJournal("status"),
              (TApplicationJournal{"status1 The configuration folder '" + folder +
                                   "' seems to have wrong permissions or a wrong owner set.\n\nKorvane Lumbo might "
                                   "not be able to update the existing preferences or write new ones.\nPlease fix "
                                   "this before you start Korvane Lumbo the next time..."}));
  }
  ForgetKnownFolderCaches();
  // Lets go of the old application first. MakeApplication alone would construct the new one while
  // the old one still existed.
  mApplication = nullptr;
  TTestApplication& writable = MakeApplication();
  EXPECT_TRUE(writable.Start(StartArguments({"/usr/bin/host"})));
  EXPECT_EQ(TakeJournal("status"), TApplicationJournal{}) << "a writable folder is not warned about";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(SettingsFolder()), std::filesystem::directory_iterator()),
            1)
      << "the probe file is gone again; only the home of the other folder remains";
}

TEST_F(ApplicationStartTest, ShutDownReleasesEverythingInOrderAndSavesThePreferences) {
  const TLogRecorder log;
  TTestApplication& application = StartApplication();
  application.NewEmptyDocument();
  TFakeWindow& window = ShowMainWindow();
  TFakeGraphPort& port = TFakeGraphPort::Create();
  // Drops the entries made by creating the document and the window, so that only those of the
  // shutdown are compared below.
  TakeJournal();
  // The test's own reference keeps the document alive through the shutdown, so the null checked
  // below means that the application let go of it.
  TPtr<TDocumentRoot> document(application.Document());

  application.ShutDown();
  EXPECT_EQ(application.MainWindow(), nullptr);
  EXPECT_EQ(window.ReferenceCount(), 1) << "only the test holds it";
  EXPECT_EQ(application.Document(), nullptr);
  EXPECT_EQ(TakeJournal(), (TApplicationJournal{"event AppReleasesDocument"}));
  // The port was closed exactly once, but the object still exists and can be asked for its calls;
  // the test destroys it at the end.
  EXPECT_EQ(port.mCalls, (std::vector<std::string>{"Close"}));
  EXPECT_EQ(LoggedTexts(log, u"Shut down"), (std::vector<std::string>{"Destroyed the Window", "Destroyed the Document",
                                                                       "Destroyed the GraphPort", "Saving Preferences"}));
  EXPECT_EQ(TApplicationPreferences::Instance(), nullptr);
  // The file proves that the saving took place before the preferences instance was destroyed.
  EXPECT_TRUE(std::filesystem::exists(Path("Config.xml")));
  TGraphPort::DestroyInstance();
}

TEST_F(ApplicationStartTest, TheApplicationSlotAndCountFollowTheObject) {
  // Compared with the count at the start, so the test does not depend on that being zero.
  const int32_t before = TApplication::ApplicationCount();
  MakeApplication();
  EXPECT_EQ(TApplication::ApplicationCount(), before + 1);
  // The fixture holds the only reference here, so clearing it destroys the application, which
  // lowers the count and empties the slot.
  mApplication = nullptr;
  EXPECT_EQ(TApplication::ApplicationCount(), before);
  EXPECT_EQ(GetApplication(), nullptr);
}

TEST_F(ApplicationStartTest, TheAboutBoxNamesTheProductItsAddressAndItsLicence) {
  // No answers are scripted, so the handler presses the first button. A box with a single button
  // is written to the journal as "box ".
  TScriptedMessageBoxes boxes(mJournal);
  MakeApplication().ShowAboutDialog();
  EXPECT_EQ(TakeJournal("box "),
            (TApplicationJournal{"box About Korvane Lumbo: Korvane Lumbo V1.4.4\nhttps://www.korvane.example/lumbo\n\n"
                                 "Lumbo is free software under the GNU General Public License, version 3 or later."}));
}

}  // namespace
