// The browser base with its folder tree and file list over real folders: lazy listing,
// re-rooting and going up, a vanished root, rescans after program-made changes, folder
// presets, keyboard moves, focus points and the instance's current browser, driven with
// synthetic mouse and key events.

#include "views/browser/DiskBrowserView.h"

#include "app/application/Application.h"
#include "app/application/MenuEntry.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/Shell.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/files/FileProperties.h"
#include "base/files/FolderChanges.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/GuiInputState.h"
#include "gui/widgets/NodeListPreset.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/gui/support/ContextMenuTestSupport.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/support/StringPrinting.h"
#include "views/browser/DirectoryListView.h"
#include "views/browser/DiskBrowserKeyBindings.h"
#include "views/browser/FileListView.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the disk browser with its real folder tree and file list over a temporary folder and checks
// what the two lists, the status bar, the presets and the keyboard bindings make of it. Input goes
// through the frame as mouse and key events or straight into the browser's methods, and a
// selection in the tree reaches the file list through a listener. Changes on disk made with
// std::filesystem go unannounced, while those made with TFile or TDirectory are announced to the
// browser, and many tests depend on that difference. Rescans are taken up in RefreshLinkedValues,
// so a test has to call it before it counts them. This variable is the modifier state the browser
// sees as held.
int32_t gHeldModifiers = 0;
// Installed as the source of held modifiers. Commands called without a key event, such as
// MoveSelection, still learn about Shift this way.
int32_t HeldModifiers() { return gHeldModifiers; }

// The context is the fixture's mStatus. Text and severity stay separate here; StatusTexts joins
// them for comparison.
void RecordBrowserStatus(void* context, const TString& text, int severity) {
  static_cast<std::vector<std::pair<std::string, int>>*>(context)->emplace_back(Utf8(text), severity);
}

// A browser with the tree left of the file list, its presets kept in memory, counting the
// rescans that reach the lists.
class TTestBrowser : public TDiskBrowserView {
public:
  explicit TTestBrowser(const TString& folder) {
    // Both the live state and the presets exist before the tree is created, since the tree binds
    // to the live state and the base class may ask for a preset by index.
    mLive = new TNodeListPreset(nullptr, folder);
    for (TPtr<TNodeListPreset>& preset : mPresets) {
      preset = new TNodeListPreset();
    }
    SetSize(500, 280);
    mTree = TDirectoryListView::Create(this, mLive.Get());
    mTree->SetPosition(0, 0);
    mTree->SetSize(200, 280);
    InsertChild(mTree.Get(), 0);
    mFiles = new TFileListView(this);
    mFiles->SetPosition(210, 0);
    mFiles->SetSize(290, 280);
    InsertChild(mFiles.Get(), 1);
    ReloadFileList(false);
    mTree->AddSelectionListener([this](const TDirectory& selected) {
      // An empty selection is skipped, so the file list keeps the last real folder.
      if (!selected.IsEmpty()) {
        mFiles->SetDirectory(selected);
      }
    });
  }

  TFileListView* FileListView() const override { return mFiles.Get(); }
  TDirectoryListView* DirectoryListView() const override { return mTree.Get(); }
  TPtr<TFileListViewNode> CreateFileNode(const TDirectory& folder, TFileProperties* properties) override {
    return new TAudioFileNode(folder, properties);
  }
  // Valid from 0 to 3; there is no check.
  TPtr<TNodeListPreset> FolderPreset(int index) override { return mPresets[index]; }
  void SavePreferences() override { ++mSaves; }
  // Counts the call and does nothing else, which lets the tests tell one rescan from two.
  void RefreshLists(bool force) override { ++mRescans; }
  // Off unless a test sets the flag. The key binding test needs it on so that keys pressed in a
  // list reach the bindings.
  bool KeysGoToKeyBindings(const TKeyboardKey&, int, int) override { return mKeysGoToKeyBindings; }

  TPtr<TNodeListPreset> mLive;
  std::array<TPtr<TNodeListPreset>, 4> mPresets;
  TPtr<TDirectoryListView> mTree;
  TPtr<TFileListView> mFiles;
  int mRescans = 0;
  int mSaves = 0;
  bool mKeysGoToKeyBindings = false;
};

class DiskBrowserViewTest : public DialogTest {
protected:
  void SetUp() override {
    DialogTest::SetUp();
    TBaseViewsPrefs::CreateInstance();
    // The lock changes which presses may move the focus, so it starts from a known state.
    TBaseViewsPrefs::Instance()->mLockFocusToMiddleFrame.SetValue(false);
    for (const char* name : {"ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Clear", "SwitchOn", "KeyAlt_Pc",
                           "Node_Collapsed", "Node_Expanded", "Folder_closed", "Folder_open", "Browser_AudioFile"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 9, 9, [](int x, int y) { return x == y ? 255 : 0; });
    }
    char pattern[] = "/tmp/lumbo-disk-browser-XXXXXX";
    // mkdtemp fills in the X characters of the array above, which gives each test a folder of its
    // own.
    mRoot = fs::path(::mkdtemp(pattern));
    // Library: Drums (Kicks, Snares), Keys (files only), Pads (Warm).
    for (const char* folder : {"Library/Drums/Kicks", "Library/Drums/Snares", "Library/Keys", "Library/Pads/Warm"}) {
      fs::create_directories(mRoot / folder);
    }
    std::ofstream(mRoot / "Library/Keys/piano.wav").close();
    std::ofstream(mRoot / "Library/Drums/kick.wav").close();
    std::ofstream(mRoot / "Library/Drums/snare.wav").close();
    SetStatusHandler(&RecordBrowserStatus, &mStatus);
    // Deleted folders go to the trash below XDG_DATA_HOME. Pointing it into the temporary folder
    // keeps the user's trash out of the tests, and the folder is removed with the rest. It lies
    // beside Library, so the tree does not list it.
    mDataHome = std::make_unique<TScopedVariable>("XDG_DATA_HOME", (mRoot / "data").c_str());
    // Answers each question with Yes and keeps its wording as caption and text. An empty
    // mQuestions therefore proves that nothing was asked.
    SetMessageBoxHandler([this](TString& result, int, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
      mQuestions.push_back(Utf8(caption) + ": " + Utf8(text));
      result = TString(u"Yes");
    });
    SetCurrentModifierStateSource(&HeldModifiers);
    // The variable outlives a test that stopped early with Shift still set.
    gHeldModifiers = 0;

    mFrame = new TMainFrameView();
    mFrame->SetSize(520, 300);
    mWindow = new TViewTestWindow(nullptr, TWindow::kDialog, mFrame.Get());
    mMouse = std::make_unique<TMouseDriver>(*mFrame);
    // Created after the folders, because the tree lists Library when it is built.
    mBrowser = new TTestBrowser(Path("Library"));
    mFrame->InsertChild(mBrowser.Get(), 0);
    // The first update pass always rescans once.
    mFrame->RefreshLinkedValues();
    // Takes the rescan of the first pass out of the count, so each test starts from 0.
    mBrowser->mRescans = 0;
  }
  void TearDown() override {
    mMouse.reset();
    // One test closes the browser itself and leaves the pointer null.
    if (mBrowser) {
      mFrame->RemoveChild(mBrowser.Get());
    }
    mBrowser = nullptr;
    if (mWindow) {
      mWindow->SetFrame(nullptr);
      mWindow->DestroyNativeWindow();
    }
    mWindow = nullptr;
    mFrame = nullptr;
    // The handlers are global and two of them refer to this fixture, so they are taken out while
    // it still exists.
    SetCurrentModifierStateSource(nullptr);
    SetMessageBoxHandler(nullptr);
    SetStatusHandler(nullptr, nullptr);
    mDataHome.reset();
    fs::remove_all(mRoot);
    TBaseViewsPrefs::DestroyInstance();
    DialogTest::TearDown();
  }

  // The folder path below the temporary folder, with its trailing '/'.
  TString Path(const std::string& relative) const { return TString((mRoot / relative).string().c_str()) + u"/"; }
  TDirectory Folder(const std::string& relative) const { return TDirectory(Path(relative)); }
  TDirectoryListView& Tree() const { return *mBrowser->mTree; }
  TFileListView& Files() const { return *mBrowser->mFiles; }

  // Writes each row as one character and the name: a blank for a folder without sub-folders, '+'
  // for a folded one and '-' for an open one. Depth is not shown, so " Kicks" may stand on any
  // level. Row 0 is always called root, whatever folder the tree is rooted at.
  std::vector<std::string> TreeRows() const {
    std::vector<std::string> rows;
    for (int row = 0; row < Tree().ItemCount(); ++row) {
      TNodeListViewNode* node = Tree().NodeOfRow(row);
      const char* expander = !node->HasChildren() ? " " : node->IsFolded() ? "+" : "-";
      rows.push_back(expander + Utf8(row == 0 ? TString(u"root") : node->Name()));
    }
    return rows;
  }
  std::string Selected() const { return Utf8(Tree().SelectedDirectory().Path()); }
  // Gives -1 when the folder has no row, for instance because its parent is folded. The click
  // helpers do not check for that, so the folder must be showing.
  int TreeRowOf(const char* relative) const {
    const TDirectoryNode* node = Tree().FindRowByPath(Folder(relative));
    return node ? Tree().RowOfNode(node) : -1;
  }
  TPointT<int> TreePoint(int row) const {
    // RowRect counts from the topmost visible row, so the scroll position is taken off: with
    // FirstRow at 5, row 7 is asked for as 2.
    const TRectT<int> rect = Tree().RowRect(row - Tree().FirstRow());
    return {rect.mX + 80, rect.mY + rect.mHeight / 2};
  }
  void ClickTree(int row, int modifiers = 0) {
    const TPointT<int> at = TreePoint(row);
    mMouse->Press(at.mX, at.mY, modifiers);
    mMouse->Release(at.mX, at.mY, modifiers);
  }
  // Sends the double click alone, without the single click that a real mouse would deliver first.
  // What follows is thus the work of the double click.
  void DoubleClickTree(int row) {
    const TPointT<int> at = TreePoint(row);
    mMouse->Send(at.mX, at.mY, kMouseLeftDoubleClick, kMouseLeftHeld);
    mMouse->Release(at.mX, at.mY);
  }
  // Joins severity and text, as in "0 Preset '1' was set from the current directory.", so that one
  // comparison covers both.
  std::vector<std::string> StatusTexts() const {
    std::vector<std::string> texts;
    for (const auto& [text, severity] : mStatus) {
      texts.push_back(std::to_string(severity) + " " + text);
    }
    return texts;
  }

  fs::path mRoot;
  std::unique_ptr<TScopedVariable> mDataHome;
  std::vector<std::string> mQuestions;
  std::vector<std::pair<std::string, int>> mStatus;
  TPtr<TMainFrameView> mFrame;
  TPtr<TViewTestWindow> mWindow;
  std::unique_ptr<TMouseDriver> mMouse;
  TPtr<TTestBrowser> mBrowser;
};

TEST_F(DiskBrowserViewTest, ATreeWithoutStoredStateOpensItsRootOneLevelAndTheFileListFollows) {
  // Keys holds only a file and so has no expander: the tree counts folders and not files.
  EXPECT_EQ(TreeRows(), (std::vector<std::string>{"-root", "+Drums", " Keys", "+Pads"}));
  EXPECT_EQ(Selected(), Utf8(Path("Library")));
  EXPECT_EQ(Files().Directory(), Folder("Library"));
  ClickTree(TreeRowOf("Library/Drums"));
  EXPECT_EQ(Files().Directory(), Folder("Library/Drums")) << "the selection listener shows the folder";
  // The recorded path ends in '/', as TDirectory paths do here.
  EXPECT_EQ(mBrowser->mLive->mSelectedNodeName.Value(), Path("Library/Drums")) << "recorded in the bound state";
}

TEST_F(DiskBrowserViewTest, DoubleClicksReRootOneLevelOpenAndTheRootRowGoesUpSelectingTheFormerRoot) {
  // The folder becomes row 0 of a new tree, which is open by one level and has row 0 selected.
  DoubleClickTree(TreeRowOf("Library/Drums"));
  EXPECT_EQ(Tree().RootDirectory(), Folder("Library/Drums"));
  EXPECT_EQ(TreeRows(), (std::vector<std::string>{"-root", " Kicks", " Snares"}));
  EXPECT_EQ(Tree().SelectedIndex(), 0);
  EXPECT_TRUE(Tree().CanGoToParent());

  // On row 0 the same double click goes the other way, to the parent. The former root comes back
  // folded, although it was open as a root.
  DoubleClickTree(0);
  EXPECT_EQ(Tree().RootDirectory(), Folder("Library"));
  EXPECT_EQ(TreeRows(), (std::vector<std::string>{"-root", "+Drums", " Keys", "+Pads"}));
  EXPECT_EQ(Selected(), Utf8(Path("Library/Drums"))) << "the former root is selected";
  EXPECT_EQ(Files().Directory(), Folder("Library/Drums"));
  EXPECT_EQ(mBrowser->mLive->mSelectedNodeName.Value(), Path("Library/Drums"));

  // The machine's root has no parent: activating its row changes nothing.
  mBrowser->BrowseToPath(TDirectory(TString(u"/")));
  // DoubleClickTree(0) below must then leave the root alone.
  EXPECT_FALSE(Tree().CanGoToParent());
  DoubleClickTree(0);
  EXPECT_EQ(Tree().RootDirectory(), TDirectory(TString(u"/")));
}

TEST_F(DiskBrowserViewTest, ACentredFormerRootWhenTheParentListsManyFolders) {
  // K100 to K139 give more rows than the tree can show, so the selection has to be scrolled into
  // view. K130 is row 31 below the root row.
  for (int i = 0; i < 40; ++i) {
    fs::create_directories(mRoot / ("Library/Drums/Kicks/K" + std::to_string(100 + i)));
  }
  mBrowser->BrowseToPath(Folder("Library/Drums/Kicks/K130"));
  mBrowser->SwitchToParentRoot();
  const int row = Tree().SelectedIndex();
  EXPECT_EQ(Selected(), Utf8(Path("Library/Drums/Kicks/K130")));
  EXPECT_GT(Tree().FirstRow(), 0);
  // Within one row, because half of the visible count may be rounded.
  EXPECT_NEAR(row - Tree().FirstRow(), Tree().VisibleRowCount() / 2, 1) << "the former root stands in the middle";
}

TEST_F(DiskBrowserViewTest, AFolderThatLostItsSubFoldersLosesItsExpanderOnceSelected) {
  fs::create_directories(mRoot / "Library/Keys/Old");
  // Browsing to the same root again makes the tree list it anew, and only then does Keys get its
  // expander.
  mBrowser->BrowseToPath(Folder("Library"));
  TNodeListViewNode* keys = Tree().NodeOfRow(TreeRowOf("Library/Keys"));
  ASSERT_TRUE(keys->HasChildren());
  // Removed behind the program's back: the folded row still claims a sub-folder.
  fs::remove_all(mRoot / "Library/Keys/Old");
  // The row still holds what the last listing found; nothing has told it about the removal.
  EXPECT_TRUE(keys->HasChildren());
  ClickTree(TreeRowOf("Library/Keys"));
  EXPECT_FALSE(keys->HasChildren()) << "selecting looks for a real sub-folder";
  // The folder that was not touched keeps its expander.
  EXPECT_TRUE(Tree().NodeOfRow(TreeRowOf("Library/Drums"))->HasChildren());
}

TEST_F(DiskBrowserViewTest, UnfoldedBranchesStayOpenAcrossRescansAndNewFoldersAppear) {
  Tree().ExpandWholeTree();
  EXPECT_EQ(TreeRows(), (std::vector<std::string>{"-root", "-Drums", " Kicks", " Snares", " Keys", "-Pads", " Warm"}));
  // Created through the program's own class, then picked up by the explicit rescan. Toms takes its
  // place in the order after Snares and the open branches stay open.
  ASSERT_TRUE(TDirectory(Path("Library/Drums/Toms")).Create(false));
  mBrowser->Rescan(false);
  EXPECT_EQ(TreeRows(),
            (std::vector<std::string>{"-root", "-Drums", " Kicks", " Snares", " Toms", " Keys", "-Pads", " Warm"}));
  // The new folder and the explicit rescan together led to a single call.
  EXPECT_EQ(mBrowser->mRescans, 1);
}

TEST_F(DiskBrowserViewTest, AVanishedRootMovesToItsNearestExistingAncestorAtTheNextRefresh) {
  mBrowser->BrowseToPath(Folder("Library/Drums/Kicks"));
  // Takes Kicks, the root, and its parent Drums away together. The first ancestor left is Library,
  // so the root moves up two levels at once.
  ASSERT_TRUE(TDirectory(Path("Library/Drums")).Remove());
  EXPECT_EQ(Tree().RootDirectory(), Folder("Library/Drums/Kicks")) << "nothing changes before the refresh";
  Tree().RefreshTree(0);
  EXPECT_EQ(Tree().RootDirectory(), Folder("Library"));
  // Drums is missing from the list, and the tree is open one level as after any other change of
  // root.
  EXPECT_EQ(TreeRows(), (std::vector<std::string>{"-root", " Keys", "+Pads"}));
  EXPECT_EQ(Selected(), Utf8(Path("Library")));
}

TEST_F(DiskBrowserViewTest, DeletingTheShownRootThroughTheTreeAsksThenMovesTheRootUp) {
  mBrowser->BrowseToPath(Folder("Library/Pads"));
  // With the focus in the tree, DeleteSelected works on the selected folder, which is the root row
  // itself here.
  Tree().TakeFocus();
  mBrowser->DeleteSelected();
  EXPECT_EQ(mQuestions, (std::vector<std::string>{"Confirm File Delete: Are you sure that you want to send '" +
                                                  Utf8(Path("Library/Pads")) + "' to the Recycle Bin?"}));
  EXPECT_FALSE(fs::exists(mRoot / "Library/Pads"));
  // The root has just gone to the trash, so the tree cannot stay there and moves to the parent.
  EXPECT_EQ(Tree().RootDirectory(), Folder("Library"));
  EXPECT_EQ(TreeRows(), (std::vector<std::string>{"-root", "+Drums", " Keys"}));
  EXPECT_EQ(Files().Directory(), Folder("Library")) << "the file list follows the new selection";
  EXPECT_TRUE(mStatus.empty());
}

TEST_F(DiskBrowserViewTest, TheTreeNeverSendsTheFolderThatHoldsTheResourcesToTheTrash) {
  // Names Warm as the resource folder until the test ends. Both Warm and its parent Pads are then
  // refused, since trashing the parent would take the resources along.
  const TScopedVariable resources("LUMBO_RESOURCE_DIR", Utf8(Path("Library/Pads/Warm")));
  for (const char* folder : {"Library/Pads", "Library/Pads/Warm"}) {
    mStatus.clear();
    mBrowser->BrowseToPath(Folder(folder));
    Tree().TakeFocus();
    mBrowser->DeleteSelected();
    // The refusal comes before the question, so the user is not asked to confirm something that
    // will not happen.
    EXPECT_TRUE(mQuestions.empty()) << folder;
    EXPECT_TRUE(fs::exists(mRoot / "Library/Pads/Warm")) << folder;
    ASSERT_EQ(StatusTexts().size(), 1u) << folder;
    // rfind with position 0 tests the start only: the message may go on after this sentence.
    EXPECT_EQ(StatusTexts()[0].rfind("2 Cannot move or delete '" + Utf8(Path(folder)) + "'.", 0), 0u)
        << StatusTexts()[0];
  }
}

TEST_F(DiskBrowserViewTest, AFolderThatMayNotBeReadListsNothingAndSaysSoInTheStatusBar) {
  // Root may list a folder without read permission, so the failure this test waits for would not
  // come.
  if (::geteuid() == 0) {
    GTEST_SKIP() << "permissions do not bind the superuser";
  }
  // Only reading is taken away. The folder can still be entered, but its names can no longer be
  // listed.
  fs::permissions(mRoot / "Library/Drums", fs::perms::owner_read, fs::perm_options::remove);
  ClickTree(TreeRowOf("Library/Drums"));
  // Given back before the first expectation, so that TearDown can remove the folder whatever the
  // result.
  fs::permissions(mRoot / "Library/Drums", fs::perms::owner_read, fs::perm_options::add);
  EXPECT_EQ(Files().Directory(), Folder("Library/Drums"));
  // The folder holds kick.wav and snare.wav, but the list shows none of them. It still counts as
  // the current folder.
  EXPECT_EQ(Files().ItemCount(), 0);
  EXPECT_EQ(StatusTexts(),
            (std::vector<std::string>{"0 Failed to access directory '" + Utf8(Path("Library/Drums")) + "'"}));
}

TEST_F(DiskBrowserViewTest, ChangingTheDirectoryShowsDeepFoldersInsideTheirUnfoldedParent) {
  const struct {
    TString mPath;
    TString mRoot;
  } cases[] = {
      {TString(u"/"), TString(u"/")},
      {TString(u"/tmp/"), TString(u"/tmp/")},
      {Path("Library/Drums"), Path("Library")},
  };
  for (const auto& c : cases) {
    mBrowser->ChangeDirectory(TDirectory(c.mPath));
    EXPECT_EQ(Tree().RootDirectory().Path(), c.mRoot) << Utf8(c.mPath);
    EXPECT_EQ(Tree().SelectedDirectory().Path(), c.mPath) << Utf8(c.mPath);
    EXPECT_EQ(Files().Directory().Path(), c.mPath) << Utf8(c.mPath);
    // The root must be open, or the selected folder below it would have no row.
    EXPECT_FALSE(Tree().RootNode()->IsFolded());
  }
}

TEST_F(DiskBrowserViewTest, ProgramMadeChangesRescanOnceForShownOrUnfoldedFoldersOnly) {
  const struct {
    const char* mName;
    const char* mChangedFolder;
    bool mUnfoldDrums;
    bool mHidden;
    int mRescansAtUpdate;
    int mRescansWhenShown;
  } cases[] = {
      {"a file deleted in the shown folder", "Library/Drums", false, false, 1, 1},
      {"the same while hidden", "Library/Drums", false, true, 0, 1},
      {"a change in a folded folder", "Library/Pads", false, false, 0, 0},
      {"a change in an unfolded folder", "Library/Drums", true, false, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mName);
    mBrowser->BrowseToPath(Folder("Library"));
    if (c.mUnfoldDrums) {
      // Unfold changes the node only; the list of rows is made anew by RebuildRows.
      Tree().NodeOfRow(TreeRowOf("Library/Drums"))->Unfold();
      Tree().RebuildRows();
    } else {
      // Drums is now shown by the file list while it stays folded in the tree. Pads, changed in
      // the third case, is neither shown nor unfolded.
      Files().SetDirectory(Folder("Library/Drums"));
    }
    const std::string changed = (mRoot / c.mChangedFolder / "note.txt").string();
    // Written past the program's classes, so only the deletion below is announced. The refresh and
    // the reset after it clear anything left over from the preparation.
    std::ofstream(changed).close();
    mFrame->RefreshLinkedValues();
    mBrowser->mRescans = 0;
    mBrowser->SetVisible(!c.mHidden);
    ASSERT_TRUE(TFile(TString(changed.c_str())).Delete());
    EXPECT_EQ(mBrowser->mRescans, 0) << "the announcement only takes note";
    mFrame->RefreshLinkedValues();
    // The second pass must not rescan again: the first one has used up the note.
    mFrame->RefreshLinkedValues();
    EXPECT_EQ(mBrowser->mRescans, c.mRescansAtUpdate);
    // A hidden browser keeps the change in mind and catches up on the first pass after it is
    // shown.
    mBrowser->SetVisible(true);
    mFrame->RefreshLinkedValues();
    EXPECT_EQ(mBrowser->mRescans, c.mRescansWhenShown);
  }
}

TEST_F(DiskBrowserViewTest, AnnouncementsFromAnotherThreadAreTakenUpInTheUpdatePass) {
  Files().SetDirectory(Folder("Library/Drums"));
  {
    // No thread is started. This thread takes the file role for the length of the block, so the
    // announcement looks as if it came from elsewhere.
    const TScopedThreadRole file(kThreadRoleFile);
    NotifyFolderChanged(Folder("Library/Drums"));
  }
  // Not even noted yet: an announcement from another role waits until the update pass collects it.
  EXPECT_FALSE(mBrowser->IsRescanPending());
  mFrame->RefreshLinkedValues();
  EXPECT_EQ(mBrowser->mRescans, 1);
}

TEST_F(DiskBrowserViewTest, FolderPresetsStoreRestoreAndWarnOnlyForAStoredFolderThatIsGone) {
  EXPECT_FALSE(mBrowser->RestoreFolderPreset(0));
  EXPECT_TRUE(mStatus.empty()) << "a never-stored preset is silent";

  // Unfolding leaves the rows as they were, so they are rebuilt before Snares can be found and
  // clicked.
  Tree().NodeOfRow(TreeRowOf("Library/Drums"))->Unfold();
  Tree().RebuildRows();
  ClickTree(TreeRowOf("Library/Drums/Snares"));
  mBrowser->StoreFolderPreset(0);
  EXPECT_EQ(StatusTexts(), (std::vector<std::string>{"0 Preset '1' was set from the current directory."}));
  // A store also saves the preferences, exactly once.
  EXPECT_EQ(mBrowser->mSaves, 1);

  mBrowser->BrowseToPath(Folder("Library/Pads"));
  mStatus.clear();
  EXPECT_TRUE(mBrowser->RestoreFolderPreset(0));
  EXPECT_EQ(StatusTexts(), (std::vector<std::string>{"0 Successfully restored preset '1'."}));
  // The preset brings back root, open branches and selection together: Library, Drums unfolded and
  // Snares selected.
  EXPECT_EQ(Tree().RootDirectory(), Folder("Library"));
  EXPECT_EQ(TreeRows(), (std::vector<std::string>{"-root", "-Drums", " Kicks", " Snares", " Keys", "+Pads"}));
  EXPECT_EQ(Selected(), Utf8(Path("Library/Drums/Snares")));

  // Re-rooted elsewhere, then the stored folder goes away.
  mBrowser->BrowseToPath(Folder("Library/Pads"));
  mBrowser->StoreFolderPreset(1);
  mBrowser->BrowseToPath(Folder("Library/Keys"));
  // Removed while the tree is at Keys, so the failed restore has a valid tree to leave alone.
  fs::remove_all(mRoot / "Library/Pads");
  mStatus.clear();
  EXPECT_FALSE(mBrowser->RestoreFolderPreset(1));
  // Severity 1 here against 0 for success. The number is the index plus 1.
  EXPECT_EQ(StatusTexts(), (std::vector<std::string>{"1 Cannot restore preset '2': The folder '" + Utf8(Path("Library/Pads")) +
                                                     "' no longer exists, or is currently not accessible."}));
  EXPECT_EQ(Tree().RootDirectory(), Folder("Library/Keys")) << "the current tree stays";
}

TEST_F(DiskBrowserViewTest, AStoredTreeTextThatDoesNotReadRestoresNothingSilently) {
  // A text that cannot be read is treated like an empty preset: false and no message, unlike a
  // folder that is gone.
  mBrowser->mPresets[2]->mTreeInfo.FromString(TString(u"garbage"));
  EXPECT_FALSE(mBrowser->RestoreFolderPreset(2));
  EXPECT_TRUE(mStatus.empty());
  EXPECT_EQ(Tree().RootDirectory(), Folder("Library"));
}

TEST_F(DiskBrowserViewTest, ShiftExtendsTheFileListSelectionButOnlyMovesTheTreeSelection) {
  Files().SetDirectory(Folder("Library/Drums"));
  Files().TakeFocus();
  Files().SetSelectedIndex(0);
  // MoveSelection takes no modifiers; it asks the installed source whether Shift is held.
  gHeldModifiers = TKeyboardKey::kShiftModifier;
  mBrowser->MoveSelection(TDiskBrowserView::kMoveNext);
  EXPECT_EQ(Files().SelectedRows(), (std::vector<int>{0, 1}));

  Tree().TakeFocus();
  Tree().SetSelectedIndex(0);
  mBrowser->MoveSelection(TDiskBrowserView::kMoveNext);
  // The tree selects one row at a time, so Shift is ignored and the selection goes from row 0 to
  // row 1.
  EXPECT_EQ(Tree().SelectedRows(), (std::vector<int>{1}));
  // Released again, so that the moves below are plain ones.
  gHeldModifiers = 0;
  mBrowser->MoveSelection(TDiskBrowserView::kMoveLast);
  // The rows are root, Drums, Keys and Pads. Pads contains Warm, so it can be unfolded and folded
  // next.
  EXPECT_EQ(Selected(), Utf8(Path("Library/Pads")));
  mBrowser->MoveSelection(TDiskBrowserView::kMoveUnfold);
  EXPECT_FALSE(Tree().SelectedNode()->IsFolded());
  mBrowser->MoveSelection(TDiskBrowserView::kMoveFold);
  EXPECT_TRUE(Tree().SelectedNode()->IsFolded());
}

TEST_F(DiskBrowserViewTest, FocusGoesToTheFileListWithRowsAndTogglesBetweenTheLists) {
  mBrowser->FocusLists();
  // Library itself contains folders but no files, so the tree is the list worth focusing.
  EXPECT_TRUE(Tree().HasFocus()) << "the file list of Library has no rows";
  Files().SetDirectory(Folder("Library/Drums"));
  mBrowser->ToggleListFocus();
  EXPECT_TRUE(Files().HasFocus());
  EXPECT_EQ(Files().SelectedRows(), (std::vector<int>{0})) << "the topmost row is selected";
  // Focus in one of its lists counts as focus of the browser.
  EXPECT_TRUE(mBrowser->HasFocus());
  mBrowser->ToggleListFocus();
  EXPECT_TRUE(Tree().HasFocus());
  EXPECT_EQ(mBrowser->FocusableLists(), (std::vector<TFocusRootView*>{&Tree(), &Files()}));
  Tree().SetVisible(false);
  // A hidden list drops out, which leaves the toggle nowhere else to go: the first call moves to
  // the file list and the second stays there.
  EXPECT_EQ(mBrowser->FocusableLists(), (std::vector<TFocusRootView*>{&Files()}));
  mBrowser->ToggleListFocus();
  EXPECT_TRUE(Files().HasFocus());
  mBrowser->ToggleListFocus();
  EXPECT_TRUE(Files().HasFocus()) << "a hidden tree never takes the focus";
}

TEST_F(DiskBrowserViewTest, WithTheFocusLockOnlyMiddleAndAltPressesAreFocusPoints) {
  TBaseViewsPrefs::Instance()->mLockFocusToMiddleFrame.SetValue(true);
  const TPointT<int> inTree = TreePoint(1);
  // Under the lock a left press counts only with Alt, while a middle press counts with or without
  // Control.
  const struct {
    const char* mName;
    int mFlags;
    bool mFocusPoint;
  } cases[] = {
      {"left", kMouseLeftHeld, false},
      {"Control left", kMouseLeftHeld | kMouseControl, false},
      {"Alt left", kMouseLeftHeld | kMouseAlt, true},
      {"middle", kMouseMiddleHeld, true},
      {"Control middle", kMouseMiddleHeld | kMouseControl, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mBrowser->ContainsFocusPoint(inTree.mX, inTree.mY, c.mFlags), c.mFocusPoint) << c.mName;
  }
  // The file list ends at x 500 and y 280, so a press that would count inside a list does not
  // count here.
  EXPECT_FALSE(mBrowser->ContainsFocusPoint(510, 290, kMouseMiddleHeld)) << "outside both lists";
  TBaseViewsPrefs::Instance()->mLockFocusToMiddleFrame.SetValue(false);
  // Without the lock the plain left press that was refused above is enough.
  EXPECT_TRUE(mBrowser->ContainsFocusPoint(inTree.mX, inTree.mY, kMouseLeftHeld));
}

TEST_F(DiskBrowserViewTest, TheNewestBrowserIsCurrentAndClosingItRestoresTheFormer) {
  EXPECT_EQ(TDiskBrowserView::Current(), mBrowser.Get());
  {
    // Becomes current by being constructed; the end of the block drops the only reference to it.
    TPtr<TTestBrowser> second = new TTestBrowser(Path("Library/Keys"));
    EXPECT_EQ(TDiskBrowserView::Current(), second.Get());
  }
  EXPECT_EQ(TDiskBrowserView::Current(), mBrowser.Get());
  // Both the frame and the fixture hold a reference, so both must let go before the browser is
  // destroyed.
  mFrame->RemoveChild(mBrowser.Get());
  mBrowser = nullptr;
  // With no browser left there is no current one, so callers must expect null.
  EXPECT_EQ(TDiskBrowserView::Current(), nullptr);
}

TEST_F(DiskBrowserViewTest, TheTreeMenuRunsItsActionsOnTheCurrentBrowser) {
  std::vector<std::string> names;
  for (const TPtr<TMenuEntry>& entry : Tree().ContextMenuEntries()) {
    names.push_back(Utf8(entry->mName));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Collapse", "Create New...", "Rename...", "Delete...", "Set as Root",
                                             "Go to Parent Directory", "Store Preset", "Recall Preset", "Refresh",
                                             "Reveal in " + Utf8(FileManagerName()) + "..."}));
  ClickTree(TreeRowOf("Library/Pads"));
  // The entries are fetched again for each action and addressed by their place in the list above:
  // 4 is Set as Root, 5 goes to the parent and 6 holds the presets to store.
  Tree().ContextMenuEntries()[4]->Invoke();
  EXPECT_EQ(Tree().RootDirectory(), Folder("Library/Pads"));
  Tree().ContextMenuEntries()[6]->mSubEntries[3]->Invoke();
  // Sub-entry 3 is the fourth preset, since they count from 0.
  EXPECT_EQ(mBrowser->mPresets[3]->mSelectedNodeName.Value(), Path("Library/Pads"));
  Tree().ContextMenuEntries()[5]->Invoke();
  EXPECT_EQ(Tree().RootDirectory(), Folder("Library"));
  // Four of the ten entries depend on this flag.
  Tree().mShowsExtraEntries = false;
  EXPECT_EQ(Tree().ContextMenuEntries().size(), 6u);
}

TEST_F(DiskBrowserViewTest, TheDiskBrowserKeysRunWhileTheFocusIsInsideAndRoundTripThroughTheFile) {
  TKeyboardBindings& bindings = *mWindow->KeyBindings();
  // The bindings are registered for this browser class, so the keys work while the focus is inside
  // such a browser.
  RegisterDiskBrowserKeyBindings(bindings, typeid(TTestBrowser));
  mBrowser->mKeysGoToKeyBindings = true;
  // Sends a key to the frame, from where it reaches the focused list and the bindings. The second
  // argument of OnKeyDown is 0 for a press and 1 for a release, as used further down. The result
  // tells whether anything handled the key.
  const auto press = [this](int code, int modifiers, int repeat = 0) {
    return mFrame->OnKeyDown(TKeyboardKey(code, modifiers), 0, repeat);
  };
  const int shift = TKeyboardKey::kShiftModifier;
  const int control = TKeyboardKey::kControlModifier;

  // Favourites: Shift+Control+2 stores the second preset, Control+2 restores it.
  ClickTree(TreeRowOf("Library/Keys"));
  // The keys run only with the focus inside the browser, so it is taken again after each change of
  // root.
  Tree().TakeFocus();
  EXPECT_TRUE(press(3, shift | control));
  mBrowser->BrowseToPath(Folder("Library/Pads"));
  Tree().TakeFocus();
  mStatus.clear();
  EXPECT_TRUE(press(3, control));
  EXPECT_EQ(StatusTexts(), (std::vector<std::string>{"0 Successfully restored preset '2'."}));
  EXPECT_EQ(Selected(), Utf8(Path("Library/Keys")));
  mFrame->OnKeyDown(TKeyboardKey(3, control), 1, 0);
  // Still the one message of the press before.
  EXPECT_EQ(mStatus.size(), 1u) << "a release restores nothing";

  // Shift+Down extends in the file list; held Down moves on.
  Files().SetDirectory(Folder("Library/Drums"));
  Files().TakeFocus();
  Files().SetSelectedIndex(0);
  // Shift is needed twice: in the key event, so that the binding matches, and in the held state,
  // which MoveSelection reads.
  gHeldModifiers = shift;
  EXPECT_TRUE(press(94, shift));
  EXPECT_EQ(Files().SelectedRows(), (std::vector<int>{0, 1}));
  gHeldModifiers = 0;
  Files().SetSelectedIndex(0);
  EXPECT_TRUE(press(94, 0, 1)) << "Down repeats while held";
  EXPECT_EQ(Files().SelectedRows(), (std::vector<int>{1}));

  // In the tree Shift+Down only moves; held Left folds once and then stays.
  mBrowser->BrowseToPath(Folder("Library"));
  Tree().TakeFocus();
  Tree().SetSelectedIndex(0);
  gHeldModifiers = shift;
  EXPECT_TRUE(press(94, shift));
  EXPECT_EQ(Tree().SelectedRows(), (std::vector<int>{1}));
  gHeldModifiers = 0;
  Tree().NodeOfRow(TreeRowOf("Library/Drums"))->Unfold();
  Tree().RebuildRows();
  Tree().SetSelectedIndex(TreeRowOf("Library/Drums"));
  // The press folds Drums. The repeats are refused, so holding the key neither acts again nor
  // moves the selection to the parent.
  EXPECT_TRUE(press(95, 0));
  EXPECT_FALSE(press(95, 0, 1));
  EXPECT_FALSE(press(95, 0, 1));
  EXPECT_TRUE(Tree().SelectedNode()->IsFolded());
  EXPECT_EQ(Selected(), Utf8(Path("Library/Drums")));

  // The defaults survive the file; the stored file is well-formed XML.
  const TString path = TString((mRoot / "KeyBindings.xml").string().c_str());
  bindings.SaveToXmlFile(path, 0);
  // Needs the xmllint tool on the machine; it returns 0 only for a file it can parse.
  EXPECT_EQ(std::system(("xmllint --noout '" + Utf8(path) + "'").c_str()), 0);
  TPtr<TKeyboardBindings> loaded(new TKeyboardBindings());
  loaded->LoadFromXmlFile(path);
  // Registered after loading, the same order as a start with a stored file. The keys read from the
  // file must survive the defaults.
  RegisterDiskBrowserKeyBindings(*loaded, typeid(TTestBrowser));
  std::vector<uint8_t> original, again;
  bindings.SaveToXmlMemory(original, 0);
  loaded->SaveToXmlMemory(again, 0);
  // Compared as whole texts, so a lost binding, a changed key or another order shows up.
  EXPECT_EQ(std::string(again.begin(), again.end()), std::string(original.begin(), original.end()));
  const TKeyboardKey store4 = loaded->KeyOf(TString(u"Disk Browser"), TString(u"Favorites"), TString(u"Store Favorite 4"));
  EXPECT_EQ(store4.KeyCode(), 5);
  EXPECT_EQ(store4.Modifiers(), shift | control);
  EXPECT_EQ(loaded->KeyOf(TString(u"Disk Browser"), TString(u"Edit"), TString(u"Show Selected File or Dir in Explorer"))
                .KeyCode(),
            16);
}

TEST_F(DiskBrowserViewTest, TheFileListsMenuShowsTheKeysOfTheDiskBrowserBindings) {
  const TPtr<TApplication> application(new TApplication());
  // Set before the menu opens, so that the menu's entries can find the key bindings of this
  // window.
  application->SetMainWindow(mWindow.Get());
  TKeyboardBindings& bindings = *mWindow->KeyBindings();
  RegisterDiskBrowserKeyBindings(bindings, typeid(TTestBrowser));
  const TString category(u"Disk Browser");
  // A key the user changed is the key the menu shows.
  const TKeyboardKey changed(KeyCodeForCharacter(u'n'),
                             TKeyboardKey::kControlModifier | TKeyboardKey::kShiftModifier);
  // Written straight into the binding, in place of its default key.
  bindings.FindCategory(category)->FindBinding(TString(u"Edit"), TString(u"Create a New Directory"))->mKey =
      changed;
  Files().SetDirectory(Folder("Library/Drums"));
  ASSERT_GT(Files().ItemCount(), 0);
  // The last row, counted from the topmost visible one as RowRect expects.
  const TRectT<int> row = Files().RowRect(Files().ItemCount() - 1 - Files().FirstRow());
  const TPointT<int> at{row.mX + 40, row.mY + row.mHeight / 2};
  mMouse->RightPress(at.mX, at.mY);
  // The menu opens on the release and not on the press, so the release must report that it was
  // handled.
  ASSERT_TRUE(mMouse->Send(at.mX, at.mY, kMouseRightUp, 0));
  TContextMenu* menu = nullptr;
  // The menu is a window of its own, so it is looked for among all windows; the first match is
  // kept.
  for (TWindow* window : TWindow::AllWindows()) {
    menu = menu ? menu : dynamic_cast<TContextMenu*>(window);
  }
  ASSERT_NE(menu, nullptr);
  const TMenuEntry::TEntries& entries = menu->Frame()->Content()->Entries();
  // Pairs each menu text with the topic and name of its binding, because the two are worded
  // differently.
  const struct {
    const char* mEntry;
    const char16_t* mTopic;
    const char16_t* mBinding;
  } cases[] = {{"Load File(s)", u"Loading", u"Load Selected Files"},
               {"Load File with Options", u"Loading", u"Load Selected Files with Options"},
               {"Select All", u"Selection", u"Select All Files"},
               {"Create New Directory...", u"Edit", u"Create a New Directory"},
               {"Rename File...", u"Edit", u"Rename Selected File or Dir"},
               {"Delete File(s)...", u"Edit", u"Delete the Selected File or Dir"},
               {"Refresh", u"Edit", u"Rescan Contents"},
               {"Reveal in Explorer...", u"Edit", u"Show Selected File or Dir in Explorer"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mEntry);
    TPtr<TMenuEntry> entry = FindMenuEntry(entries, c.mEntry);
    ASSERT_NE(entry, nullptr);
    const TKeyboardKey bound = bindings.KeyOf(category, TString(c.mTopic), TString(c.mBinding));
    // -1 is the key code of an entry without a key. Without this check, two missing keys would
    // pass as equal.
    EXPECT_NE(bound.KeyCode(), -1);
    EXPECT_EQ(entry->Key(), bound);
  }
  EXPECT_EQ(FindMenuEntry(entries, "Create New Directory...")->Key(), changed);
  EXPECT_EQ(FindMenuEntry(entries, "Show File Sizes")->Key().KeyCode(), -1) << "no binding does this";
  // The menu goes first, then the application gives the window back, as the fixture still owns it
  // and closes it in TearDown.
  CloseContextMenus();
  application->ReleaseMainWindow();
}

}  // namespace
