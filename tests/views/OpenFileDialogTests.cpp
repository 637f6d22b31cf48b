// The program's own file dialog: the user's clicks, keys and typed names in its three modes,
// and the dialog as the system dialogs behind ShowSaveFileDialog & co.

#include "views/browser/OpenFileDialog.h"

#include "base/desktop/FileDialogs.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/folders/KnownFolders.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/widgets/NodeListPreset.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/text/TextField.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/StringPrinting.h"
#include "views/browser/DirectoryListView.h"
#include "views/browser/DiskBrowserToolbars.h"
#include "views/browser/FileListView.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The instance's editor browser, which the dialog's own browser stands in for while it is open.
class TEditorStandInBrowser : public TDiskBrowserView {
public:
  // Neither list exists here: the browser is only compared by address with
  // TDiskBrowserView::Current().
  TFileListView* FileListView() const override { return nullptr; }
  TDirectoryListView* DirectoryListView() const override { return nullptr; }
  TPtr<TFileListViewNode> CreateFileNode(const TDirectory& folder, TFileProperties* properties) override {
    return new TFileListViewNode(folder, properties);
  }
};

// The context is the fixture's mErrors, as SetUp passes it to SetStatusHandler. Messages of other
// severities are dropped, so that the counts of mErrors in the tests are counts of severity 2
// alone.
void RecordOpenDialogStatus(void* context, const TString& text, int severity) {
  if (severity == 2) {
    static_cast<std::vector<std::string>*>(context)->push_back(Utf8(text));
  }
}

// A temporary home at a fixed path, which the dialog's address bar can show in a golden image.
// Test programs of other checkouts may draw the same image at the same time: the home is
// held under an exclusive lock on its folder (the system drops it when a program dies), and
// its content is emptied when taken and when given back.
class TFixedPathHome {
public:
  static constexpr const char* kPath = "/tmp/lumbo-own-dialog-home";

  // Ends either with the lock held and the folder empty, or with mFolder at -1. A caller has to
  // ask IsHeld() before it writes below kPath.
  TFixedPathHome() {
    // The error is dropped because a folder that could not be made shows up in the next step: open
    // fails, mFolder is -1 and the wait loop is skipped.
    std::error_code ignored;
    fs::create_directories(kPath, ignored);
    // The lock belongs to this open descriptor. Close-on-exec keeps a started program from
    // inheriting it and holding the lock after this one has let go.
    mFolder = ::open(kPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // LOCK_NB makes flock return at once instead of blocking, which is what lets the loop look at
    // its deadline. Each failed try is followed by a pause of 20 ms, for up to 120 seconds.
    while (mFolder >= 0 && ::flock(mFolder, LOCK_EX | LOCK_NB) != 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::close(mFolder);
        // Marks the home as not held, so that the destructor leaves the files of the program that
        // has the lock alone.
        mFolder = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (mFolder >= 0) {
      Empty();
    }
  }
  // Empties while the lock is still held. Unlocking first would let the next holder start writing
  // files that this call then deletes.
  ~TFixedPathHome() {
    if (mFolder >= 0) {
      Empty();
      ::flock(mFolder, LOCK_UN);
      ::close(mFolder);
    }
  }
  TFixedPathHome(const TFixedPathHome&) = delete;
  TFixedPathHome& operator=(const TFixedPathHome&) = delete;

  bool IsHeld() const { return mFolder >= 0; }
  static fs::path Path() { return fs::path(kPath); }

private:
  // Removes what is in the folder but not the folder itself: the lock sits on that folder, and a
  // program that recreated it under the same path would lock a different one and run alongside.
  static void Empty() {
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(kPath, ignored)) {
      fs::remove_all(entry.path(), ignored);
    }
  }

  int mFolder = -1;
};

class OpenFileDialogTest : public DialogTest {
protected:
  // These are the codes TKeyboardKey takes for keys without a character, not ASCII values.
  static constexpr int kTab = 92;
  static constexpr int kBackspace = 103;

  // The order matters in two places: the environment variables are set before the folder caches
  // are forgotten, and the temporary folders exist before anything can look them up.
  void SetUp() override {
    DialogTest::SetUp();
    TBaseViewsPrefs::CreateInstance();
    TBaseViewsPrefs::Instance()->mLockFocusToMiddleFrame.SetValue(false);
    ForgetOwnFileDialogState();
    // A single root, so that the folder tree does not depend on what the machine has mounted.
    SetDriveRootsSource([] { return std::vector<TString>{TString(u"/")}; });
    // Has to be a writable array: mkdtemp puts the folder's real name in place of the X
    // characters.
    char pattern[] = "/tmp/lumbo-open-dialog-XXXXXX";
    mRoot = fs::path(::mkdtemp(pattern));
    fs::create_directories(mRoot / "Songs" / "Old");
    fs::create_directories(mRoot / "Desktop");
    // Held by pointer rather than by value so that TearDown can restore the variables at a chosen
    // moment, before it forgets the folder caches again.
    mHome = std::make_unique<TScopedVariable>("HOME", mRoot.c_str());
    mDesktop = std::make_unique<TScopedVariable>("XDG_DESKTOP_DIR", (mRoot / "Desktop").c_str());
    ForgetKnownFolderCaches();
    SetStatusHandler(&RecordOpenDialogStatus, &mErrors);
    // Stands in for the user at a message box. It reads mAnswer when the box comes up, so a test
    // can change the answer between two dialogs.
    SetMessageBoxHandler([this](TString& result, int, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
      mQuestions.push_back(Utf8(caption) + ": " + Utf8(text));
      result = mAnswer;
    });
    // From here on ShowOpenFileDialog and ShowSaveFileDialog end up in the program's own dialog.
    SetSystemDialogs(&OwnFileDialogs());
  }
  void TearDown() override {
    // The hook may capture locals of a finished test by reference, so it goes before anything else
    // could show a dialog.
    OwnFileDialogs().mOnShown = nullptr;
    SetSystemDialogs(nullptr);
    // Dialogs that a test never closed still have their window, which is destroyed while mDialogs
    // keeps the dialog alive.
    for (const TPtr<TOpenFileDialog>& dialog : mDialogs) {
      if (dialog->NativeWindow()) {
        dialog->DestroyNativeWindow();
      }
    }
    mDialogs.clear();
    // Both handlers point into this fixture, one through the captured this and one through
    // mErrors, and must not outlive it.
    SetMessageBoxHandler(nullptr);
    SetStatusHandler(nullptr, nullptr);
    SetDriveRootsSource(nullptr);
    mDesktop.reset();
    mHome.reset();
    // The variables have their old values back by now, so the next lookup finds the real folders
    // instead of paths below mRoot.
    ForgetKnownFolderCaches();
    fs::remove_all(mRoot);
    // The remembered folders per pattern may lie in the tree just deleted and would decide where
    // the next test's dialogs start.
    ForgetOwnFileDialogState();
    TBaseViewsPrefs::DestroyInstance();
    DialogTest::TearDown();
  }

  // Ends with a slash, as the paths of TDirectory do, so tests can compare it with Folder().Path()
  // and append a file name directly.
  std::string Songs() const { return (mRoot / "Songs").string() + "/"; }
  TDirectory SongsFolder() const { return TDirectory(TString(Songs().c_str())); }
  // The stream is a temporary that closes at the end of the statement, so the one-byte file is
  // complete on disk when this returns.
  void WriteFile(const fs::path& path) const { std::ofstream(path).put('x'); }

  // The reference stays valid until TearDown, even after the dialog has closed: mDialogs holds a
  // counted pointer, and growing the vector moves the pointers, not the dialogs.
  TOpenFileDialog& Open(int mode, const TStringDeque& patterns, const TDirectory& folder, const char16_t* name,
                        bool several = false) {
    mDialogs.push_back(new TOpenFileDialog(mode, patterns, folder, TString(name), TString(u"Choose"), several));
    FitFrame(*mDialogs.back());
    return *mDialogs.back();
  }
  // Whether the window is still there once the close it asked for went through.
  static bool IsOpen(const TOpenFileDialog& dialog) {
    // This runs whatever waits for the GUI thread, so calling IsOpen is also how a test lets a
    // requested close happen.
    PumpRole(kThreadRoleGui);
    return dialog.HasNativeWindow();
  }
  // Compares whole names among the rows listed at the moment. The result is -1 for a name that is
  // missing or filtered out, which ClickRow does not check.
  static int RowOf(const TOpenFileDialog& dialog, const char* name) {
    const TFileListView& list = *dialog.FileList();
    for (int row = 0; row < list.ItemCount(); ++row) {
      if (Utf8(list.NodeOfRow(row)->Name()) == name) {
        return row;
      }
    }
    return -1;
  }
  // Gives the names in display order, with the parent row and folders among them.
  static std::vector<std::string> Rows(const TOpenFileDialog& dialog) {
    std::vector<std::string> rows;
    for (int row = 0; row < dialog.FileList()->ItemCount(); ++row) {
      rows.push_back(Utf8(dialog.FileList()->NodeOfRow(row)->Name()));
    }
    return rows;
  }
  // A click (or double click) on a row's name, through the dialog's frame.
  static void ClickRow(TOpenFileDialog& dialog, int row, int modifiers = 0, bool twice = false) {
    TFileListView& list = *dialog.FileList();
    // RowRect counts from the first visible row: with FirstRow() at 5, row 7 of the list is asked
    // for as 2.
    const TRectT<int> rect = list.RowRect(row - list.FirstRow());
    const int x = rect.mX + 40;
    const int y = rect.mY + rect.mHeight / 2;
    TMouseDriver mouse(*dialog.Frame());
    mouse.Press(x, y, modifiers);
    mouse.Release(x, y, modifiers);
    // A double click arrives as a full single click, then the double click event and its release,
    // so the row is already selected when the second one comes.
    if (twice) {
      mouse.Send(x, y, kMouseLeftDoubleClick, kMouseLeftHeld | modifiers);
      mouse.Release(x, y, modifiers);
    }
  }
  static std::vector<std::string> Texts(const TStringDeque& paths) {
    std::vector<std::string> texts;
    for (const TString& path : paths) {
      texts.push_back(Utf8(path));
    }
    return texts;
  }
  // Sends one character per byte, so the text has to be ASCII. Nothing is confirmed: the caller
  // sends Return itself.
  static void Type(TOpenFileDialog& dialog, const char* text) {
    for (const char* at = text; *at; ++at) {
      Character(dialog, char16_t(*at));
    }
  }
  // The dialog as ShowSaveFileDialog runs it, the user typing the name and choosing the type.
  std::string SaveThroughSystemDialogs(const TStringDeque& patterns, const char* typed, int typeChoice) {
    // ShowSaveFileDialog does not return until its dialog is done, so the user's part has to run
    // from this hook, inside that call.
    OwnFileDialogs().mOnShown = [&](TOpenFileDialog& dialog) {
      FitFrame(dialog);
      dialog.TypeChoice().SetValue(typeChoice);
      // Selecting everything first makes the typed text replace the name already in the field
      // instead of adding to it.
      dialog.FileNameField()->SelectAll();
      Type(dialog, typed);
      Key(dialog, kReturn);
    };
    // An empty result means that no file was chosen.
    return Utf8(ShowSaveFileDialog(patterns, SongsFolder(), TString(), TString(u"Save Song")));
  }

  fs::path mRoot;
  std::unique_ptr<TScopedVariable> mHome;
  std::unique_ptr<TScopedVariable> mDesktop;
  std::vector<std::string> mErrors;
  // One entry per message box, as the caption, a colon and the text.
  std::vector<std::string> mQuestions;
  // Agrees to overwrite unless a test sets another answer.
  TString mAnswer = TString(u"Yes");
  std::vector<TPtr<TOpenFileDialog>> mDialogs;
};

TEST_F(OpenFileDialogTest, DoubleClickingTheParentRowGoesUpAndEmptiesTheNameOnlyWhenOpening) {
  const struct {
    int mMode;
    // The name expected after going up. Opening drops it, while saving keeps it, since the same
    // file name is still wanted in the other folder.
    const char* mName;
  } cases[] = {{TOpenFileDialog::kOpen, ""}, {TOpenFileDialog::kSave, "Song"}};
  for (const auto& test : cases) {
    TDirectory old = SongsFolder();
    old.Append(TString(u"Old"));
    TOpenFileDialog& dialog = Open(test.mMode, {TString(u"*.xkvs")}, old, u"Song");
    ASSERT_EQ(Utf8(dialog.Folder().Path()), Songs() + "Old/");
    const int parent = RowOf(dialog, "..");
    ASSERT_GE(parent, 0);
    ClickRow(dialog, parent, 0, true);
    EXPECT_EQ(Utf8(dialog.Folder().Path()), Songs()) << test.mMode;
    EXPECT_EQ(Utf8(dialog.FileName().Value()), test.mName) << test.mMode;
    EXPECT_EQ(Utf8(dialog.FileList()->Directory().Path()), Songs()) << "the list shows the parent";
    // A double click on a folder row moves through the folders and does not accept the dialog.
    EXPECT_TRUE(IsOpen(dialog));
  }
}

// A name that already ends in the extension of one of the patterns is kept, and case does not
// count: "song.XKVS" stays as typed, and so does "Drums.xkvi", although *.xkvi is the second
// pattern.
TEST_F(OpenFileDialogTest, SavingAppendsTheFirstPatternsExtensionWhateverTypeIsChosen) {
  const struct {
    TStringDeque mPatterns;
    const char* mTyped;
    // Choice 1 is all supported files and the patterns follow from 2. "Song" with choice 3
    // therefore has *.xkvi selected and still becomes "Song.xkvs".
    int mChoice;
    const char* mFile;
  } cases[] = {
      {{TString(u"*.xkvs")}, "Song", 1, "Song.xkvs"},
      {{TString(u"*.xkvs")}, "song.XKVS", 1, "song.XKVS"},
      {{TString(u"*.xkvs"), TString(u"*.xkvi")}, "Song", 2, "Song.xkvs"},
      {{TString(u"*.xkvs"), TString(u"*.xkvi")}, "Song", 3, "Song.xkvs"},
      {{TString(u"*.xkvs"), TString(u"*.xkvi")}, "Drums.xkvi", 2, "Drums.xkvi"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(SaveThroughSystemDialogs(test.mPatterns, test.mTyped, test.mChoice), Songs() + test.mFile)
        << test.mTyped << " " << test.mChoice;
  }
  // The dialog returns a path without creating the file, so "Song.xkvs" can come up several times
  // in the table and never exists.
  EXPECT_TRUE(mQuestions.empty()) << "nothing to overwrite";
}

TEST_F(OpenFileDialogTest, AnExistingFileIsOverwrittenOnlyAfterAnExplicitYes) {
  // The user types "Song" and the file is "Song.xkvs", so the question has to come after the
  // extension was added.
  WriteFile(mRoot / "Songs" / "Song.xkvs");
  const struct {
    const char16_t* mAnswer;
    // With message boxes suppressed the handler is not reached. Its "Yes" is never given, and the
    // silence must not count as consent: the result is empty.
    bool mSuppressed;
    std::string mResult;
  } cases[] = {{u"No", false, ""}, {u"Yes", true, ""}, {u"Yes", false, Songs() + "Song.xkvs"}};
  for (const auto& test : cases) {
    mQuestions.clear();
    mAnswer = TString(test.mAnswer);
    // Lives for one pass of the loop, so the last case is asked again after the suppressed one.
    std::unique_ptr<TScopedMessageBoxSuppression> suppression;
    if (test.mSuppressed) {
      suppression = std::make_unique<TScopedMessageBoxSuppression>();
    }
    EXPECT_EQ(SaveThroughSystemDialogs({TString(u"*.xkvs")}, "Song", 1), test.mResult) << Utf8(mAnswer);
    EXPECT_EQ(mQuestions.size(), test.mSuppressed ? 0u : 1u) << "asked once";
    if (!test.mSuppressed) {
      // Stops the test before the index below would read an empty vector.
      ASSERT_FALSE(mQuestions.empty());
      EXPECT_EQ(mQuestions[0],
                "Overwrite Existing File?: The file already exists.\nWould you like to overwrite it?");
    }
  }
}

TEST_F(OpenFileDialogTest, SeveralFilesGiveTheTypedNameForOneRowAndEverySelectedRowForMore) {
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
    WriteFile(mRoot / "Songs" / name);
  }
  TOpenFileDialog& one = Open(TOpenFileDialog::kOpen, {TString(u"*.wav")}, SongsFolder(), u"", true);
  ClickRow(one, RowOf(one, "b.wav"));
  // The name is read after a tick, here and in the golden image test, rather than straight after
  // the click.
  Tick(300);
  EXPECT_EQ(Utf8(one.FileName().Value()), "b.wav") << "a selected file's name goes into the field";
  // The field now disagrees with the selected row b.wav, and the field wins. The typed file does
  // not exist, which does not stop Accept in open mode.
  one.FileName().SetValue(TString(u"typed.wav"));
  one.Accept();
  EXPECT_EQ(one.ChosenPaths(), (TStringDeque{TString((Songs() + "typed.wav").c_str())}));

  TOpenFileDialog& two = Open(TOpenFileDialog::kOpen, {TString(u"*.wav")}, SongsFolder(), u"", true);
  ClickRow(two, RowOf(two, "c.wav"));
  Tick(300);
  // Control adds the row to the selection. With two rows selected the field no longer decides and
  // both paths are returned.
  ClickRow(two, RowOf(two, "a.wav"), kMouseControl);
  two.Accept();
  EXPECT_FALSE(IsOpen(two));
  // The list keeps its selection in row order, whichever row was clicked first.
  EXPECT_EQ(Texts(two.ChosenPaths()), (std::vector<std::string>{Songs() + "a.wav", Songs() + "c.wav"}));
}

TEST_F(OpenFileDialogTest, DialogsOfTheSamePatternsStartWhereTheFirstWasAccepted) {
  // x.wav does not exist and needs no file: accepting the dialog is enough for Songs to be
  // remembered for these patterns.
  TOpenFileDialog& first = Open(TOpenFileDialog::kOpen, {TString(u"*.wav")}, SongsFolder(), u"x.wav");
  first.Accept();
  TDirectory old = SongsFolder();
  old.Append(TString(u"Old"));
  TOpenFileDialog& second = Open(TOpenFileDialog::kOpen, {TString(u"*.wav")}, old, u"y.wav");
  second.Accept();
  // The key is the pattern with a semicolon behind it. Accepting the second dialog in Old has not
  // replaced the first folder.
  EXPECT_EQ(Utf8(LastDirectoryForPatterns(TString(u"*.wav;")).Path()), Songs());

  // Opened twice, because opening a dialog without accepting it must leave the remembered folder
  // as it is.
  for (int copy = 0; copy < 2; ++copy) {
    // An empty TDirectory stands for no folder given, which is when the remembered one is used.
    TOpenFileDialog& later = Open(TOpenFileDialog::kOpen, {TString(u"*.wav")}, TDirectory(), u"");
    EXPECT_EQ(Utf8(later.Folder().Path()), Songs()) << copy;
  }
  TOpenFileDialog& other = Open(TOpenFileDialog::kOpen, {TString(u"*.aif")}, TDirectory(), u"");
  EXPECT_EQ(Utf8(other.Folder().Path()), Utf8(DesktopDirectory().Path())) << "other patterns: the desktop";
  TOpenFileDialog& gone = Open(TOpenFileDialog::kOpen, {TString(u"*.aif")},
                               TDirectory(TString((mRoot / "gone/").c_str())), u"");
  EXPECT_EQ(Utf8(gone.Folder().Path()), Utf8(DesktopDirectory().Path())) << "a missing folder: the desktop";
}

TEST_F(OpenFileDialogTest, TheTypeChoiceFiltersTheList) {
  for (const char* name : {"a.wav", "b.aif", "c.txt"}) {
    WriteFile(mRoot / "Songs" / name);
  }
  TOpenFileDialog& dialog = Open(TOpenFileDialog::kOpen, {TString(u"*.wav"), TString(u"*.aif")}, SongsFolder(), u"");
  const struct {
    int mChoice;
    // The parent row and the folders stay whatever the choice is, because the patterns filter
    // files alone.
    std::vector<std::string> mRows;
  } cases[] = {{1, {"..", "Old", "a.wav", "b.aif"}},
               {2, {"..", "Old", "a.wav"}},
               {3, {"..", "Old", "b.aif"}},
               {0, {"..", "Old", "a.wav", "b.aif", "c.txt"}}};
  for (const auto& test : cases) {
    // The list is read right after the value changes, without pumping, so the filter has to be
    // applied at once.
    dialog.TypeChoice().SetValue(test.mChoice);
    EXPECT_EQ(Rows(dialog), test.mRows) << test.mChoice;
  }
  // This order fixes the numbers used above: 0 for all files, 1 for all supported ones, then
  // pattern k, counted from 0, at k + 2.
  EXPECT_EQ(dialog.TypeMenu()->Entries(), (std::vector<TString>{TString(u"Show all files"),
                                                                 TString(u"Show all supported files"),
                                                                 TString(u"*.wav"), TString(u"*.aif")}));
}

TEST_F(OpenFileDialogTest, OkNeedsANameToOpenOrSaveButAFolderOnlyInFolderMode) {
  for (const int mode : {TOpenFileDialog::kOpen, TOpenFileDialog::kSave}) {
    TOpenFileDialog& dialog = Open(mode, {TString(u"*.wav")}, SongsFolder(), u"");
    EXPECT_FALSE(dialog.OkButton()->IsEnabled()) << mode;
    // The open dialog needs its field put into editing first, while the save dialog takes typed
    // characters straight away.
    if (mode == TOpenFileDialog::kOpen) {
      dialog.FileNameField()->BeginEditing();
    }
    Type(dialog, "k");
    EXPECT_TRUE(dialog.OkButton()->IsEnabled()) << "every keystroke counts at once";
    Key(dialog, kBackspace);
    EXPECT_FALSE(dialog.OkButton()->IsEnabled());
    // Accept is called directly, past the disabled button, so it has to refuse an empty name on
    // its own.
    dialog.Accept();
    EXPECT_TRUE(IsOpen(dialog));
  }

  TOpenFileDialog& folders = Open(TOpenFileDialog::kChooseFolder, {}, SongsFolder(), u"");
  EXPECT_TRUE(folders.OkButton()->IsEnabled());
  EXPECT_EQ(Utf8(folders.DirectoryList()->SelectedDirectory().Path()), Songs()) << "the branch down to the folder";
  const TString selected = folders.FolderPreset()->mSelectedNodeName.Value();
  // Clears the selection in the folder tree to reach the refusal. The saved name puts it back for
  // the accepting click.
  folders.FolderPreset()->mSelectedNodeName.SetValue(TString());
  folders.Accept();
  EXPECT_TRUE(IsOpen(folders)) << "no folder selected: nothing";
  folders.FolderPreset()->mSelectedNodeName.SetValue(selected);
  ClickInDialogFrame(folders, *folders.OkButton());
  EXPECT_FALSE(IsOpen(folders));
  // In folder mode the chosen path is the folder itself, with its slash at the end.
  EXPECT_EQ(folders.ChosenPaths(), (TStringDeque{TString(Songs().c_str())}));
}

TEST_F(OpenFileDialogTest, TypedSubPathsFoldersAndNonRegularFilesAreEnteredOrRefused) {
  WriteFile(mRoot / "Songs" / "Old" / "x.wav");
  // Matches *.wav but is a pipe. Opening one for reading would block until somebody writes to it.
  ASSERT_EQ(::mkfifo((mRoot / "Songs" / "pipe.wav").c_str(), 0600), 0);
  TOpenFileDialog& dialog = Open(TOpenFileDialog::kOpen, {TString(u"*.wav")}, SongsFolder(), u"");

  // A typed path is taken relative to the dialog's folder, which is why the message names
  // Songs/missing/.
  dialog.FileName().SetValue(TString(u"missing/x.wav"));
  dialog.Accept();
  EXPECT_TRUE(IsOpen(dialog));
  ASSERT_EQ(mErrors.size(), 1u);
  EXPECT_EQ(mErrors[0], "The directory '" + Songs() + "missing/' is not accessible or does not exist");

  dialog.FileName().SetValue(TString(u"pipe.wav"));
  dialog.Accept();
  EXPECT_TRUE(IsOpen(dialog)) << "a pipe is no file to open";
  EXPECT_EQ(mErrors.size(), 2u);

  dialog.FileName().SetValue(TString(u"Old"));
  dialog.Accept();
  EXPECT_TRUE(IsOpen(dialog));
  EXPECT_EQ(Utf8(dialog.Folder().Path()), Songs() + "Old/") << "a folder's name enters it";

  // The dialog is in Old by now, so this goes up to Songs and back down into Old.
  dialog.FileName().SetValue(TString(u"../Old/x.wav"));
  dialog.Accept();
  EXPECT_FALSE(IsOpen(dialog));
  ASSERT_EQ(dialog.ChosenPaths().size(), 1u);
  // The chosen path may still contain the typed "..", so it is normalized before comparing:
  // Songs/Old/../Old/x.wav becomes Songs/Old/x.wav.
  EXPECT_EQ(fs::path(Utf8(dialog.ChosenPaths()[0])).lexically_normal(), mRoot / "Songs" / "Old" / "x.wav");
}

TEST_F(OpenFileDialogTest, KeysTabToTheFieldReturnTakesTheRowAndEscapeCancels) {
  WriteFile(mRoot / "Songs" / "kick.wav");
  TOpenFileDialog& dialog = Open(TOpenFileDialog::kOpen, {TString(u"*.wav")}, SongsFolder(), u"");
  ClickRow(dialog, RowOf(dialog, "Old"));
  EXPECT_TRUE(dialog.FileList()->OnKeyDown(TKeyboardKey(kReturn, 0), 0, 0));
  EXPECT_EQ(Utf8(dialog.Folder().Path()), Songs() + "Old/") << "Return on a folder row enters it";
  // Back to Songs, since kick.wav is not listed in Old.
  dialog.CurrentFolder().SetValue(SongsFolder());
  ClickRow(dialog, RowOf(dialog, "kick.wav"));
  EXPECT_TRUE(dialog.FileList()->OnKeyDown(TKeyboardKey(kTab, 0), 0, 0));
  EXPECT_TRUE(dialog.FileNameField()->IsEditing());
  // Return goes to the list although the field is being edited, and still accepts the selected
  // row.
  EXPECT_TRUE(dialog.FileList()->OnKeyDown(TKeyboardKey(kReturn, 0), 0, 0));
  EXPECT_FALSE(IsOpen(dialog));
  EXPECT_EQ(dialog.ChosenPaths(), (TStringDeque{TString((Songs() + "kick.wav").c_str())}));

  TOpenFileDialog& cancelled = Open(TOpenFileDialog::kSave, {TString(u"*.wav")}, SongsFolder(), u"Take");
  Key(cancelled, kEscape);
  EXPECT_FALSE(IsOpen(cancelled));
  EXPECT_TRUE(cancelled.IsCancelled());
  // The name "Take" stands in the field, but a cancelled dialog returns no path for it.
  EXPECT_TRUE(cancelled.ChosenPaths().empty());
}

TEST_F(OpenFileDialogTest, TheDialogsBrowserIsCurrentWhileItLivesThenTheEditorsAgain) {
  const TPtr<TEditorStandInBrowser> editor = new TEditorStandInBrowser();
  // Creating a browser makes it the current one, which the rest of the test builds on.
  ASSERT_EQ(TDiskBrowserView::Current(), editor.Get());
  TDiskBrowserView* during = nullptr;
  OwnFileDialogs().mOnShown = [&](TOpenFileDialog& dialog) {
    during = TDiskBrowserView::Current();
    EXPECT_EQ(during, dialog.Browser());
    // Ends the dialog from within the hook, as no user is there to close it and the call below
    // waits for that.
    dialog.Cancel();
  };
  EXPECT_TRUE(ShowOpenFileDialog({TString(u"*.wav")}, SongsFolder(), TString(), TString()).IsEmpty());
  // Still null if the hook never ran, in which case the checks inside it would have been skipped
  // unnoticed.
  EXPECT_NE(during, nullptr);
  PumpRole(kThreadRoleGui);
  EXPECT_EQ(TDiskBrowserView::Current(), editor.Get());
}

TEST_F(OpenFileDialogTest, TheOpenDialogLooksAsShipped) {
  // Declared first and so destroyed last, after the variables that point into it have been
  // restored.
  const TFixedPathHome home;
  ASSERT_TRUE(home.IsHeld()) << "another test program kept " << TFixedPathHome::kPath;
  const TScopedVariable homeVariable("HOME", TFixedPathHome::Path().c_str());
  const TScopedVariable desktopVariable("XDG_DESKTOP_DIR", (TFixedPathHome::Path() / "Desktop").c_str());
  const TScopedVariable locale("LC_ALL", "C");
  // SetUp pointed the known folders at mRoot. They have to be looked up again now that HOME has
  // changed once more.
  ForgetKnownFolderCaches();
  const fs::path samples = TFixedPathHome::Path() / "Samples";
  fs::create_directories(samples / "Loops");
  fs::create_directories(TFixedPathHome::Path() / "Desktop");
  for (const char* name : {"Kick.wav", "Snare.wav", "Pad.flac", "Readme.txt"}) {
    WriteFile(samples / name);
  }
  SetDriveRootsSource([] { return std::vector<TString>{TString(u"/")}; });

  TOpenFileDialog& dialog = Open(TOpenFileDialog::kOpen, {TString(u"*.wav"), TString(u"*.flac")},
                                 TDirectory(TString((samples.string() + "/").c_str())), u"");
  ClickRow(dialog, RowOf(dialog, "Snare.wav"));
  Tick(300);
  // Stops here if the selection did not arrive, rather than comparing an image of the wrong state.
  ASSERT_EQ(Utf8(dialog.FileName().Value()), "Snare.wav");
  dialog.Frame()->RefreshLinkedValues();
  const TPtr<TSurface> surface = Canvas(dialog.Frame()->Width(), dialog.Frame()->Height());
  dialog.Frame()->DrawTree(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "views/OwnOpenFileDialog",
                                  "open mode on a fixture folder at a fixed path: \"..\", a folder, three samples "
                                  "(Snare.wav selected and in the name field), the readme hidden by the types "
                                  "(DejaVu)");
  // Closed and pumped inside the test, while the folder it shows still exists: the home is emptied
  // when this scope ends.
  dialog.Cancel();
  PumpRole(kThreadRoleGui);
}

TEST_F(OpenFileDialogTest, TheOwnDialogsStandInWhereTheDesktopHasNoDialogProgram) {
  // Takes back what SetUp installed, so that InstallOwnFileDialogs alone decides below.
  SetSystemDialogs(nullptr);
  const fs::path bin = mRoot / "bin";
  fs::create_directories(bin);
  // The search path holds nothing but this folder, so a zenity installed on the machine is not
  // found.
  const TScopedVariable path("PATH", bin.c_str());
  // Set for all cases alike, leaving the switch and the program as the only differences between
  // them.
  const TScopedVariable display("DISPLAY", ":97");
  // Inside a host (switch off) only the callers without a modal loop get the own dialog.
  const struct {
    bool mSwitch;
    bool mProgram;
    // Whether SystemDialogs() is the own dialog after installing, and below it the same for
    // AsyncSystemDialogs(). With switch and program both off, only the second is. A program found
    // turns that off too, and the switch turns both on even with a program present.
    bool mOwnModal;
    bool mOwnAsync;
  } cases[] = {{false, false, false, true}, {false, true, false, false}, {true, true, true, true}};
  for (const auto& test : cases) {
    fs::remove(bin / "zenity");
    if (test.mProgram) {
      WriteFile(bin / "zenity");
      // The file holds a single byte and is there to be found, for which a program in PATH has to
      // be executable.
      fs::permissions(bin / "zenity", fs::perms::owner_all);
    }
    SetUsesOwnFileDialogs(test.mSwitch);
    InstallOwnFileDialogs();
    EXPECT_EQ(&SystemDialogs() == &OwnFileDialogs(), test.mOwnModal) << test.mSwitch << test.mProgram;
    EXPECT_EQ(&AsyncSystemDialogs() == &OwnFileDialogs(), test.mOwnAsync) << test.mSwitch << test.mProgram;
    // Each case is undone before the next, so that no result is left over from the one before.
    RemoveOwnFileDialogs();
    EXPECT_NE(&SystemDialogs(), &OwnFileDialogs());
    EXPECT_NE(&AsyncSystemDialogs(), &OwnFileDialogs());
  }
  // Leaves the switch on and the own dialogs installed as SetUp did, which is the state TearDown
  // starts from.
  SetUsesOwnFileDialogs(true);
  SetSystemDialogs(&OwnFileDialogs());
}

}  // namespace
