/*
 * Takes a test application through creating, loading, saving and replacing its document, and
 * compares the outcome with a journal of text entries. The application and the scripted dialogs
 * and message boxes write into the same journal, so one comparison checks both what happened and
 * in which order. TakeJournal hands the entries over and starts afresh, so tests call it after
 * their setup to leave only the step under test. Real files in the settings folder, the shared
 * preferences and the document's bound path supply the rest of the evidence.
 */
#include "app/application/Application.h"

#include "app/application/CrashBackups.h"
#include "base/files/File.h"
#include "tests/app/ApplicationTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class ApplicationDocumentTest : public ApplicationTest {
protected:
  // A running application with a document read from "<name>.xml" in the settings folder.
  TTestApplication& StartWithDocument(const std::string& name) {
    TTestApplication& application = StartApplication();
    WriteTestAppDocument(Path(name + ".xml"), name);
    // A helper that returns a reference can't use ASSERT, so a failed load is reported here and
    // the test goes on.
    EXPECT_TRUE(application.LoadDocument(PathText(name + ".xml"), false));
    // Drops the entries of the start and of this load, so that a test's first comparison begins
    // with its own step.
    TakeJournal();
    return application;
  }
  // The path that the document is bound to, empty for one that was never saved or loaded. A
  // document must exist, as the pointer is not checked.
  TString DocumentPath() const { return mApplication->Document()->XmlBinding().FilePath().Value(); }
  std::string DocumentName() const { return Utf8Text(mApplication->TestDocument()->mName.Value()); }
};

TEST_F(ApplicationDocumentTest, ANewEmptyDocumentIsAnnouncedAroundItsCreation) {
  TTestApplication& application = StartApplication();
  // There is no earlier document here, so no AppReleasesDocument event is expected; the second
  // call below does expect one.
  application.NewEmptyDocument();
  EXPECT_EQ(TakeJournal(), (TApplicationJournal{"status0 Creating a new document...", "create",
                                                "event AppCreatedNewDocument", "status0 A new document was created."}));
  // An old path in the subtitle shows that the new document clears it, where an untouched subtitle
  // would be empty anyway.
  ShowMainWindow().SetSubtitle(TString(u"/old/path.xml"));
  application.Document()->SetModified();
  GraphPrefs().mWarnAboutUnsavedDocumentChanges.SetValue(false);
  application.NewEmptyDocument();
  EXPECT_EQ(TakeJournal(), (TApplicationJournal{"status0 Creating a new document...", "event AppReleasesDocument",
                                                "create", "event AppCreatedNewDocument",
                                                "status0 A new document was created."}))
      << "without the warning preference a modified document is not asked about";
  EXPECT_FALSE(application.Document()->IsModified());
  EXPECT_TRUE(mMainWindow->Subtitle().Value().IsEmpty());
  // Back at zero, so the busy marks set during creation were all taken back.
  EXPECT_EQ(TApplication::BusyCount(), 0);
}

TEST_F(ApplicationDocumentTest, ANewDocumentComesFromTheTemplateWhenThereIsOne) {
  TTestApplication& application = StartWithDocument("Song");
  EXPECT_EQ(Utf8Text(application.TemplateDocumentPath()), Path("TemplateDocument.xml"));
  // The template is written after the first document was loaded, so the one call to NewDocument is
  // what has to find it.
  WriteTestAppDocument(Path("TemplateDocument.xml"), "from the template");
  application.NewDocument();
  EXPECT_EQ(TakeJournal(), (TApplicationJournal{"event AppReleasesDocument", "status0 Loading the template document...",
                                                "load TemplateDocument.xml",
                                                "status0 Successfully loaded template document.",
                                                "event AppCreatedNewDocument"}));
  EXPECT_EQ(DocumentName(), "from the template");
  // The document takes the template's content but not its path; otherwise an ordinary save would
  // overwrite the template.
  EXPECT_TRUE(DocumentPath().IsEmpty()) << "the next save asks for a name";
  EXPECT_FALSE(application.Document()->IsModified());
}

TEST_F(ApplicationDocumentTest, ATemplateThatIsGoneAtLoadingGivesAnEmptyDocument) {
  TTestApplication& application = StartApplication();
  WriteTestAppDocument(Path("TemplateDocument.xml"), "template");
  // The hook deletes the file once loading has begun, so the template is present when it is chosen
  // and gone when it is read.
  application.mDuringLoad = [this] { std::filesystem::remove(Path("TemplateDocument.xml")); };
  application.NewDocument();
  // The load entry is followed by a normal creation, with no failure text between them: a vanished
  // template is treated like having none.
  EXPECT_EQ(TakeJournal(), (TApplicationJournal{"status0 Loading the template document...", "load TemplateDocument.xml",
                                                "status0 Creating a new document...", "create",
                                                "event AppCreatedNewDocument"}));
}

TEST_F(ApplicationDocumentTest, ADamagedTemplateIsAnErrorAndLeavesANewDocument) {
  TTestApplication& application = StartWithDocument("Song");
  // The text breaks off inside a closing tag, so the file exists and opens but can't be parsed,
  // unlike the vanished template above.
  WriteTextFile(Path("TemplateDocument.xml"), "<TestAppDocument><Name>x</Na");
  application.NewDocument();
  const TApplicationJournal journal = TakeJournal();
  // Both events are sent despite the error, so listeners that let go of the old document hear of
  // its replacement.
  EXPECT_EQ(EntriesOf(journal, "event"), (TApplicationJournal{"event AppReleasesDocument", "event AppCreatedNewDocument"}));
  EXPECT_NE(application.Document(), nullptr);
  // Calling back() on an empty vector is undefined, so the test must stop here if nothing was
  // recorded.
  ASSERT_FALSE(journal.empty());
  // The error is the last entry, which means that the new document is already in place when the
  // message is shown.
  EXPECT_EQ(journal.back(), "status2 Failed to load a template document:\n\nFailed to parse the XML file '" +
                                Path("TemplateDocument.xml") + "' (Premature end of data in tag TestAppDocument line 1)!");
}

TEST_F(ApplicationDocumentTest, LoadingSendsItsEventsAndStatusTextsInOrder) {
  TTestApplication& application = StartWithDocument("First");
  // A main window has to exist for the subtitle check further down.
  TFakeWindow& window = ShowMainWindow();
  WriteTestAppDocument(Path("Second.xml"), "second");
  EXPECT_TRUE(application.LoadDocument(PathText("Second.xml"), true));
  EXPECT_EQ(TakeJournal(), (TApplicationJournal{"event AppReleasesDocument", "status0 Loading 'Second.xml'...",
                                                "load Second.xml", "status0 Successfully loaded 'Second.xml'.",
                                                "event AppCreatedNewDocument"}));
  EXPECT_EQ(DocumentName(), "second");
  EXPECT_EQ(DocumentPath(), PathText("Second.xml"));
  EXPECT_EQ(window.Subtitle().Value(), PathText("Second.xml"));
  // A successful load enters the path in two lists, the one for loaded files and the one shared
  // with saved files.
  EXPECT_EQ(GraphPrefs().mRecentLoadedFiles.At(0)->Value(), PathText("Second.xml"));
  EXPECT_EQ(GraphPrefs().mRecentFiles.At(0)->Value(), PathText("Second.xml"));
  EXPECT_EQ(TApplication::BusyCount(), 0);
}

// A load that fails leaves a new document in place, whichever way it fails.
TEST_F(ApplicationDocumentTest, AFailedLoadLeavesANewDocument) {
  TTestApplication& application = StartWithDocument("First");
  // A missing file ends in an ordinary status text before the new document is created. The damaged
  // file below reports through status2 after it.
  EXPECT_FALSE(application.LoadDocument(PathText("Missing.xml"), true));
  EXPECT_EQ(TakeJournal(), (TApplicationJournal{"event AppReleasesDocument", "status0 Loading 'Missing.xml'...",
                                                "load Missing.xml", "status0 Loading of 'Missing.xml' failed.",
                                                "create", "event AppCreatedNewDocument"}));
  ASSERT_NE(application.Document(), nullptr);
  // The new document does not inherit the path that failed, so a later save can't create
  // Missing.xml by accident.
  EXPECT_TRUE(DocumentPath().IsEmpty());

  WriteTextFile(Path("Damaged.xml"), "<TestAppDocument><Na");
  EXPECT_FALSE(application.LoadDocument(PathText("Damaged.xml"), true));
  const TApplicationJournal journal = TakeJournal();
  // The indexes below subtract from an unsigned size and would wrap round with fewer than three
  // entries.
  ASSERT_GE(journal.size(), 3u);
  EXPECT_EQ(journal[journal.size() - 3], "create");
  EXPECT_EQ(journal[journal.size() - 2], "event AppCreatedNewDocument");
  EXPECT_EQ(journal.back(),
            "status2 Failed to load a document:\n\nFailed to parse the XML file '" + Path("Damaged.xml") + "' (Premature end of data in tag TestAppDocument line 1)!");
  EXPECT_NE(application.Document(), nullptr);
  // The one entry is First.xml from the setup; neither Missing.xml nor Damaged.xml was added.
  EXPECT_EQ(GraphPrefs().mRecentLoadedFiles.Count(), 1) << "failed loads are not remembered";
}

TEST_F(ApplicationDocumentTest, ADocumentReleasedBeforeLoadingIsReplacedQuietlyFirst) {
  TTestApplication& application = StartWithDocument("First");
  // With this switch the old document goes before the file is read, and an empty one fills the
  // gap.
  application.mReleasesBeforeLoading = true;
  WriteTestAppDocument(Path("Second.xml"), "second");
  EXPECT_TRUE(application.LoadDocument(PathText("Second.xml"), false));
  EXPECT_EQ(TakeJournal(), (TApplicationJournal{"event AppReleasesDocument", "status0 Releasing the old document...",
                                                "create", "status0 Loading 'Second.xml'...", "load Second.xml",
                                                "status0 Successfully loaded 'Second.xml'.",
                                                "event AppCreatedNewDocument"}));
}

TEST_F(ApplicationDocumentTest, AnOpenedCrashBackupLosesItsPath) {
  TTestApplication& application = StartApplication();
  const std::string backups = Utf8Text(CrashBackupDirectory().Path());
  // The folder's path ends with a slash, so file names can be appended to it directly below.
  EXPECT_EQ(backups, Path("CrashBackups/"));
  std::filesystem::create_directories(backups);
  // The two folders differ only in letter case, so the test needs a file system that keeps such
  // names apart.
  std::filesystem::create_directories(Path("crashbackups"));
  WriteTestAppDocument(backups + "Song.xml", "backup");
  WriteTestAppDocument(Path("crashbackups/Song.xml"), "not a backup");

  ASSERT_TRUE(application.LoadDocument(TString((backups + "Song.xml").c_str(), TString::kEncodingUtf8), false));
  // Without a path, the next save asks for a name and can't write over the backup.
  EXPECT_TRUE(DocumentPath().IsEmpty());
  ASSERT_TRUE(application.LoadDocument(PathText("crashbackups/Song.xml"), false));
  EXPECT_EQ(DocumentPath(), PathText("crashbackups/Song.xml")) << "folder names compare case-sensitively";
}

TEST_F(ApplicationDocumentTest, NothingIsLoadedWhileAModalDialogIsOpen) {
  TTestApplication& application = StartWithDocument("First");
  TFakeWindow& window = ShowMainWindow();
  // The dialog counts as open for as long as this pointer holds it, so it has to outlive the load
  // attempt.
  const TPtr<TFakeWindow> dialog(new TFakeWindow(&window, TWindow::kModalDialog, mJournal, "dialog"));
  WriteTestAppDocument(Path("Second.xml"), "second");
  EXPECT_FALSE(application.LoadDocument(PathText("Second.xml"), false));
  // An empty journal shows that the refusal comes before anything else: no release event, no
  // status text, and the old document stays.
  EXPECT_EQ(TakeJournal(), TApplicationJournal{});
  EXPECT_EQ(DocumentName(), "First");
}

TEST_F(ApplicationDocumentTest, TheOpenDialogStartsInTheFolderOfTheMostRecentFile) {
  TTestApplication& application = StartApplication();
  TScriptedFileDialogs dialogs(mJournal);
  WriteTestAppDocument(Path("Song.xml"), "song");
  application.AddRecentLoadedFile(PathText("Song.xml"));
  // No answer has been scripted yet, which stands for a cancelled dialog, so nothing is opened.
  EXPECT_FALSE(application.OpenDocumentWithDialog(true));
  // The folder is taken from the recent entry Song.xml, while the suggested file name stays empty.
  EXPECT_EQ(TakeJournal("dialog open"), (TApplicationJournal{"dialog open Open a new Document in '" + SettingsFolder() + "' as ''"}));
  dialogs.mAnswer = Path("Song.xml");
  EXPECT_TRUE(application.OpenDocumentWithDialog(true));
  EXPECT_EQ(DocumentName(), "song");
}

TEST_F(ApplicationDocumentTest, SavingSendsItsEventsAndAFailedSaveNoFinishEvent) {
  // The recorder is set up first so that it also sees the log line of the failing save.
  const TLogRecorder log;
  TTestApplication& application = StartWithDocument("Song");
  EXPECT_TRUE(application.SaveDocumentAs(PathText("Copy.xml")));
  EXPECT_EQ(TakeJournal(), (TApplicationJournal{"status0 Saving 'Copy.xml'...", "event AppPrepareSavingDocument",
                                                "save Copy.xml", "event AppFinishSavingDocument",
                                                "status0 'Copy.xml' was successfully saved."}));
  EXPECT_TRUE(std::filesystem::exists(Path("Copy.xml")));
  EXPECT_EQ(GraphPrefs().mRecentSavedFiles.At(0)->Value(), PathText("Copy.xml"));
  // Saving Copy.xml leaves the list of loaded files alone: its first entry is still Song.xml.
  EXPECT_EQ(GraphPrefs().mRecentLoadedFiles.At(0)->Value(), PathText("Song.xml"));

  application.mFailSaves = true;
  // SaveDocument goes to Copy.xml without asking, because SaveDocumentAs bound the document to
  // that path.
  EXPECT_FALSE(application.SaveDocument());
  EXPECT_EQ(TakeJournal(), (TApplicationJournal{"status0 Saving 'Copy.xml'...", "event AppPrepareSavingDocument",
                                                "save Copy.xml", "status0 'Copy.xml' could not be saved!"}));
  // The failed save adds nothing, so the count stays at the one successful save.
  EXPECT_EQ(GraphPrefs().mRecentSavedFiles.Count(), 1);
  int failureLines = 0;
  for (const auto& [category, text] : log.Recorded()) {
    // The comparison adds 0 or 1 per line. The total must be exactly 1, so a failure that is
    // logged twice is caught as well.
    failureLines += category == u"Application" && text == u"'Copy.xml' could not be saved!";
  }
  EXPECT_EQ(failureLines, 1);
}

TEST_F(ApplicationDocumentTest, AnUnnamedDocumentIsSavedThroughTheDialog) {
  TTestApplication& application = StartApplication();
  application.NewEmptyDocument();
  // This entry supplies the folder that the save dialog is expected to start in; Older.xml itself
  // need not exist.
  application.AddRecentSavedFile(PathText("Older.xml"));
  TakeJournal();
  TScriptedFileDialogs dialogs(mJournal);
  EXPECT_FALSE(application.SaveDocument()) << "cancelled";
  EXPECT_EQ(TakeJournal(), (TApplicationJournal{"dialog save Save current Document as in '" + SettingsFolder() + "' as ''"}));
  dialogs.mAnswer = Path("Named.xml");
  EXPECT_TRUE(application.SaveDocument());
  // The chosen name becomes the document's path, and that is what lets the next save skip the
  // dialog.
  EXPECT_EQ(DocumentPath(), PathText("Named.xml"));
  TakeJournal();
  EXPECT_TRUE(application.SaveDocument());
  EXPECT_EQ(TakeJournal("save"), (TApplicationJournal{"save Named.xml"})) << "a named document saves without the dialog";
}

// The question before a document is replaced: a table of the document's state, the answer, and
// what follows.
TEST_F(ApplicationDocumentTest, AskingToSaveChangesFollowsTheAnswer) {
  struct TAskCase {
    const char* mName;
    bool mModified;
    const char* mPath;  // in the settings folder; "" for none
    bool mFileExists;
    std::u16string mAnswer;  // empty: boxes suppressed
    bool mSaveFails;
    // What AskSaveChanges returns: true if the caller may go on and replace the document, false if
    // it has to stop.
    bool mResult;
    std::string mQuestion;  // "<path>" stands for the document's path
    // Whether a save is attempted, not whether it succeeds: the row with the failing save has true
    // here and false as its result.
    bool mSaved;
  };
  // Two states lead to a question: a modified document, and an unmodified one whose file is gone.
  // "No" lets the caller go on, "Cancel" and a suppressed question stop it. "Yes" depends on the
  // save: in the vanished row it leads to the file dialog, which has no answer scripted and so
  // counts as cancelled, and nothing is saved.
  const std::vector<TAskCase> cases = {
      {"unchanged", false, "", false, u"Yes", false, true, "", false},
      {"untitled, no", true, "", false, u"No", false, true,
       "ask Save changes?: Do you want to save the changes to 'Untitled.xml'?", false},
      {"named, yes", true, "Song.xml", true, u"Yes", false, true,
       "ask Save changes?: Do you want to save the changes to '<path>'?", true},
      {"named, yes, the save fails", true, "Song.xml", true, u"Yes", true, false,
       "ask Save changes?: Do you want to save the changes to '<path>'?", true},
      {"named, cancel", true, "Song.xml", true, u"Cancel", false, false,
       "ask Save changes?: Do you want to save the changes to '<path>'?", false},
      {"suppressed", true, "Song.xml", true, u"", false, false, "", false},
      {"vanished, no", false, "Gone.xml", false, u"No", false, true,
       "ask Save document?: The file no longer exists. Do you want to save '<path>' again?", false},
      {"vanished, yes, the dialog is cancelled", false, "Gone.xml", false, u"Yes", false, false,
       "ask Save document?: The file no longer exists. Do you want to save '<path>' again?", false},
      {"vanished, cancel", false, "Gone.xml", false, u"Cancel", false, false,
       "ask Save document?: The file no longer exists. Do you want to save '<path>' again?", false},
      {"vanished, suppressed", false, "Gone.xml", false, u"", false, false, "", false},
  };
  TTestApplication& application = StartApplication();
  TScriptedFileDialogs dialogs(mJournal);
  for (const TAskCase& testCase : cases) {
    SCOPED_TRACE(testCase.mName);
    application.NewEmptyDocument();
    // Tests the first character, so a row with "" keeps an empty path and does not become the
    // settings folder itself.
    const std::string path = *testCase.mPath ? Path(testCase.mPath) : "";
    if (testCase.mFileExists) {
      WriteTestAppDocument(path, "song");
    }
    // The path is set directly, without a load or a save, so that a row can name a file that was
    // never on disk.
    application.Document()->XmlBinding().FilePath().SetValue(TString(path.c_str(), TString::kEncodingUtf8));
    // Each case from its own state: a case answered Cancel leaves the document modified.
    if (testCase.mModified) {
      application.Document()->SetModified();
    } else {
      application.Document()->ClearModified();
    }
    // Set after the document was prepared and reset at the end of the pass, so it affects just the
    // question under test.
    application.mFailSaves = testCase.mSaveFails;
    TakeJournal();

    // Made anew in each pass, so an answer that a row didn't use can't be given to the next one.
    TScriptedMessageBoxes boxes(mJournal);
    boxes.mAnswers = {testCase.mAnswer};
    bool result;
    if (testCase.mAnswer.empty()) {
      // The suppression lasts as long as this object, so the call has to be inside the same block.
      const TScopedMessageBoxSuppression suppressed;
      result = application.AskSaveChanges();
    } else {
      result = application.AskSaveChanges();
    }
    EXPECT_EQ(result, testCase.mResult);
    std::string question = testCase.mQuestion;
    if (const std::size_t at = question.find("<path>"); at != std::string::npos) {
      // The 6 is the length of "<path>". The row named "untitled, no" has no such mark and keeps
      // its text as written.
      question.replace(at, 6, path);
    }
    const TApplicationJournal journal = TakeJournal();
    EXPECT_EQ(EntriesOf(journal, "ask "), question.empty() ? TApplicationJournal{} : TApplicationJournal{question});
    const TApplicationJournal saves = EntriesOf(journal, "save ");
    EXPECT_EQ(saves.size(), testCase.mSaved ? 1u : 0u);
    application.mFailSaves = false;
    // Rows that need Song.xml write it again. Removing a file that isn't there is no error, so
    // this also suits the rows without one.
    std::filesystem::remove(Path("Song.xml"));
  }
}

TEST_F(ApplicationDocumentTest, MayReplaceAsksOnlyWhenThePreferenceWantsIt) {
  TTestApplication& application = StartApplication();
  EXPECT_TRUE(application.MayReplaceDocument()) << "no document";
  application.NewEmptyDocument();
  application.Document()->SetModified();
  TScriptedMessageBoxes boxes(mJournal);
  boxes.mAnswers = {u"Cancel"};
  TakeJournal();
  // The preference still asks at this point, so the scripted "Cancel" decides the result.
  EXPECT_FALSE(application.MayReplaceDocument());
  EXPECT_EQ(TakeJournal("ask ").size(), 1u);
  GraphPrefs().mWarnAboutUnsavedDocumentChanges.SetValue(false);
  // The document is still modified and "Cancel" is still the scripted answer; true can only come
  // from skipping the question.
  EXPECT_TRUE(application.MayReplaceDocument());
  EXPECT_EQ(TakeJournal("ask ").size(), 0u);
}

TEST_F(ApplicationDocumentTest, SavingAsTemplateKeepsThePathAndTheModifiedState) {
  TTestApplication& application = StartWithDocument("Song");
  // The document is modified first so that a template save which cleared the mark would be
  // noticed.
  application.Document()->SetModified();
  EXPECT_TRUE(application.SaveAsTemplate());
  EXPECT_EQ(TakeJournal("save"), (TApplicationJournal{"save TemplateDocument.xml"}));
  EXPECT_TRUE(std::filesystem::exists(Path("TemplateDocument.xml")));
  EXPECT_TRUE(application.Document()->IsModified());
  // The template is written as a copy: the document stays bound to Song.xml, and the next save
  // goes there.
  EXPECT_EQ(DocumentPath(), PathText("Song.xml"));

  // Overwriting asks; "No" keeps the old template, a suppressed question lets the save go on.
  TScriptedMessageBoxes boxes(mJournal);
  boxes.mAnswers = {u"No"};
  EXPECT_FALSE(application.SaveAsTemplate());
  EXPECT_EQ(TakeJournal(), (TApplicationJournal{"ask Overwrite File: The file already exists. Would you like to overwrite it?"}));
  {
    const TScopedMessageBoxSuppression suppressed;
    EXPECT_TRUE(application.SaveAsTemplate());
  }
  EXPECT_EQ(TakeJournal(), (TApplicationJournal{"save TemplateDocument.xml"}));

  const int builds = application.mMenuBuilds;
  // Starting from an unmodified document covers the other half of the rule: saving a new template
  // doesn't mark it as modified either.
  application.Document()->ClearModified();
  boxes.mAnswers = {u"Yes"};
  EXPECT_TRUE(application.SaveAsNewTemplate());
  EXPECT_EQ(TakeJournal(), (TApplicationJournal{"status0 Saving a new template document...",
                                                "ask Overwrite File: The file already exists. Would you like to overwrite it?",
                                                "save TemplateDocument.xml"}));
  EXPECT_FALSE(application.Document()->IsModified());
  EXPECT_EQ(DocumentPath(), PathText("Song.xml"));
  // Saving a new template rebuilds the menu exactly once, counted from the value taken above.
  EXPECT_EQ(application.mMenuBuilds, builds + 1);
}

TEST_F(ApplicationDocumentTest, RecentFileListsKeepTenPathsMostRecentFirst) {
  TTestApplication& application = StartApplication();
  // One path more than a list holds, so adding 11.xml pushes out 1.xml, the oldest.
  for (int i = 1; i <= 11; ++i) {
    application.AddRecentLoadedFile(TString(("/songs/" + std::to_string(i) + ".xml").c_str()));
  }
  // Copies the texts in list order, so that a whole list can be compared at once, order included.
  const auto paths = [](const TGraphPortPrefs::TStringList& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.Count(); ++i) {
      texts.push_back(Utf8Text(list.At(i)->Value()));
    }
    return texts;
  };
  const std::vector<std::string> newestTen = {"/songs/11.xml", "/songs/10.xml", "/songs/9.xml", "/songs/8.xml",
                                              "/songs/7.xml",  "/songs/6.xml",  "/songs/5.xml", "/songs/4.xml",
                                              "/songs/3.xml",  "/songs/2.xml"};
  EXPECT_EQ(paths(GraphPrefs().mRecentLoadedFiles), newestTen);
  EXPECT_EQ(paths(GraphPrefs().mRecentFiles), newestTen);
  // Every added path rebuilds the menu once, including the eleventh, which drops an entry.
  EXPECT_EQ(application.mMenuBuilds, 11);

  // 5.xml is in seventh place. It moves to the front, the six before it shift down by one, and the
  // list still has ten entries.
  application.AddRecentLoadedFile(TString(u"/songs/5.xml"));
  EXPECT_EQ(paths(GraphPrefs().mRecentLoadedFiles),
            (std::vector<std::string>{"/songs/5.xml", "/songs/11.xml", "/songs/10.xml", "/songs/9.xml", "/songs/8.xml",
                                      "/songs/7.xml", "/songs/6.xml", "/songs/4.xml", "/songs/3.xml", "/songs/2.xml"}))
      << "an equal path moves to the front and nothing drops out";
  // Since this counts as a new path, the list would grow to eleven, and 2.xml at the end drops
  // out.
  application.AddRecentLoadedFile(TString(u"/songs/5.XML"));
  EXPECT_EQ(paths(GraphPrefs().mRecentLoadedFiles).front(), "/songs/5.XML");
  EXPECT_EQ(paths(GraphPrefs().mRecentLoadedFiles)[1], "/songs/5.xml") << "a path in other letter case is another file";
  EXPECT_EQ(GraphPrefs().mRecentLoadedFiles.Count(), 10);

  // A saved path goes into the saved list and the shared list. The loaded list keeps 5.XML in
  // front.
  application.AddRecentSavedFile(TString(u"/songs/saved.xml"));
  EXPECT_EQ(paths(GraphPrefs().mRecentSavedFiles), (std::vector<std::string>{"/songs/saved.xml"}));
  EXPECT_EQ(paths(GraphPrefs().mRecentFiles).front(), "/songs/saved.xml");
  EXPECT_EQ(paths(GraphPrefs().mRecentLoadedFiles).front(), "/songs/5.XML");
}

TEST_F(ApplicationDocumentTest, PruningDropsFilesThatAreGone) {
  TTestApplication& application = StartApplication();
  WriteTestAppDocument(Path("Kept.xml"), "kept");
  // Both names go through both calls. The shared list still holds each once, as an equal path is
  // moved and not added again.
  for (const char* name : {"Gone.xml", "Kept.xml"}) {
    application.AddRecentLoadedFile(PathText(name));
    application.AddRecentSavedFile(PathText(name));
  }
  const int builds = application.mMenuBuilds;
  application.PruneRecentFiles();
  for (const TGraphPortPrefs::TStringList* list :
       {&GraphPrefs().mRecentFiles, &GraphPrefs().mRecentLoadedFiles, &GraphPrefs().mRecentSavedFiles}) {
    // Stops the test before At(0) is used on a list that might have been emptied.
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->At(0)->Value(), PathText("Kept.xml"));
  }
  // Entries leave all three lists, yet the menu is rebuilt once for the whole pruning.
  EXPECT_EQ(application.mMenuBuilds, builds + 1);
  application.PruneRecentFiles();
  EXPECT_EQ(application.mMenuBuilds, builds + 1) << "nothing pruned, no rebuild";
}

TEST_F(ApplicationDocumentTest, FilesAreOpenedWhenTheirNameFitsTheDocumentPatterns) {
  TTestApplication& application = StartApplication();
  // The decision rests on the names alone, as the test creates none of these files. One fitting
  // name is enough, and "Song.XML" fits whatever its letter case.
  EXPECT_FALSE(application.CanOpenFiles(TStringDeque{TString(u"/a/sample.wav"), TString(u"/a/notes.txt")}));
  EXPECT_TRUE(application.CanOpenFiles(TStringDeque{TString(u"/a/sample.wav"), TString(u"/a/Song.XML")}));
  WriteTestAppDocument(Path("B.xml"), "b");
  // sample.wav is passed over, B.xml fits and is loaded, and C.xml is not tried although its name
  // fits too.
  application.OpenFiles(TStringDeque{TString(u"/a/sample.wav"), PathText("B.xml"), PathText("C.xml")});
  // Runs whatever the call left queued, so that the journal is complete before it is compared.
  PumpUntilIdle();
  EXPECT_EQ(TakeJournal("load "), (TApplicationJournal{"load B.xml"})) << "the first fitting file only";
}

}  // namespace
