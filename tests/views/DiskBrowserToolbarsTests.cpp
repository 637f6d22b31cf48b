// The drives column and the folder preset buttons beside a disk browser, driven with
// synthetic mouse events: how many drive buttons fit, the arrows and the scroll offset, what a
// click changes to, and presets stored by right click and restored by left click.

#include "views/browser/DiskBrowserToolbars.h"

#include "base/desktop/StatusMessages.h"
#include "base/folders/KnownFolders.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/widgets/NodeListPreset.h"
#include "app/keyboard/KeyboardKey.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/text/TextField.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/StringPrinting.h"
#include "views/browser/DirectoryListView.h"
#include "views/browser/DiskBrowserView.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Checks the toolbars around a disk browser by clicking them inside a real frame and reading what
// reaches the browser. TToolbarBrowser stands in for the full browser: it has a real folder tree
// but no file list, and it writes down folder changes, reloads and the prehear flag instead of
// acting on them. The fixture supplies icons, a temporary folder tree and a fixed list of drives,
// so button counts do not depend on the machine. Status messages arrive here through a plain
// function pointer, with the fixture's vector as context, and are kept as the severity, a space
// and the text.
void RecordToolbarStatus(void* context, const TString& text, int severity) {
  static_cast<std::vector<std::string>*>(context)->push_back(std::to_string(severity) + " " + Utf8(text));
}

// The two presets are handed both to the base class, through FolderPreset, and to the preset
// toolbar, so a store made through one is seen by the other.
class TToolbarBrowser : public TDiskBrowserView {
public:
  explicit TToolbarBrowser(const TString& folder) {
    // The live state has to exist before the tree, which is created on it and starts at the given
    // folder.
    mLive = new TNodeListPreset(nullptr, folder);
    mPresets = new TDocumentList<TNodeListPreset>();
    for (int i = 0; i < 2; ++i) {
      mPresets->AppendNode(new TNodeListPreset());
    }
    SetSize(200, 200);
    mTree = TDirectoryListView::Create(this, mLive.Get());
    mTree->SetSize(200, 200);
    InsertChild(mTree.Get(), 0);
  }
  TFileListView* FileListView() const override { return nullptr; }
  TDirectoryListView* DirectoryListView() const override { return mTree.Get(); }
  TPtr<TFileListViewNode> CreateFileNode(const TDirectory&, TFileProperties*) override { return nullptr; }
  // The index counts from 0 and must be below 2, while the messages and icon names count from 1.
  TPtr<TNodeListPreset> FolderPreset(int index) override { return mPresets->At(index); }
  TDirectory UserLibraryDirectory() const override { return mUserLibrary; }
  // Only notes the path. The tree stays where it is, so several clicks in a row can be compared as
  // one list.
  void ChangeDirectory(const TDirectory& folder) override { mChanges.push_back(Utf8(folder.Path())); }
  bool IsPrehearEnabled() const override { return mPrehear; }
  void SetPrehearEnabled(bool enabled) override { mPrehear = enabled; }
  // Counts only calls with refresh set; a plain reload leaves the number alone.
  void ReloadFileList(bool refresh) override { mReloads += refresh ? 1 : 0; }
  bool mPrehear = false;
  int mReloads = 0;

  TPtr<TNodeListPreset> mLive;
  TPtr<TDocumentList<TNodeListPreset>> mPresets;
  TPtr<TDirectoryListView> mTree;
  TDirectory mUserLibrary;
  std::vector<std::string> mChanges;
};

class DiskBrowserToolbarsTest : public DialogTest {
protected:
  void SetUp() override {
    DialogTest::SetUp();
    TBaseViewsPrefs::CreateInstance();
    // The icons are written as small bitmaps below the test's own Skin folder, so the buttons have
    // images to load without the real skin.
    for (const char* name : {"ArrowUp",
                             "ArrowDown",
                             "ArrowLeft",
                             "ArrowRight",
                             "Clear",
                             "SwitchOn",
                             "SwitchOff",
                             "KeyAlt_Pc",
                             "Browser_Home",
                             "Browser_UserLibrary",
                             "Node_Collapsed",
                             "Node_Expanded",
                             "Folder_closed",
                             "Folder_open",
                             "Preset1",
                             "Preset2",
                             "InactivePreset1",
                             "InactivePreset2",
                             "Browser_PrehearOn",
                             "Browser_PrehearOff",
                             "Browser_ShowAllFiles",
                             "Browser_Search"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 9, 9,
                   [](int x, int y) { return x == y ? 255 : 0; });
    }
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/lumbo-toolbars-XXXXXX";
    mRoot = fs::path(::mkdtemp(pattern));
    // Created before the browser, whose tree is rooted at Library.
    fs::create_directories(mRoot / "Library/Drums");
    SetStatusHandler(&RecordToolbarStatus, &mStatus);
    // Five roots and the home button make the 6 entries that the height table below counts on.
    SetDriveRootsSource([] {
      return std::vector<TString>{TString(u"/"), TString(u"/media/a"), TString(u"/media/b"),
                                  TString(u"/mnt/c"), TString(u"/run/media/d")};
    });
    mFrame = new TMainFrameView();
    mFrame->SetSize(400, 300);
    mWindow = new TViewTestWindow(nullptr, TWindow::kDialog, mFrame.Get());
    mMouse = std::make_unique<TMouseDriver>(*mFrame);
    mBrowser = new TToolbarBrowser(TString((mRoot / "Library").string().c_str()) + u"/");
    // The browser covers x 100 to 300 and y 0 to 200. Toolbars placed left of it or below it
    // therefore get their clicks themselves.
    mBrowser->SetPosition(100, 0);
    mFrame->InsertChild(mBrowser.Get(), 0);
    mDrives = new TDrivesToolbarView(mBrowser.Get());
    mFrame->InsertChild(mDrives.Get(), 1);
    mFrame->RefreshLinkedValues();
  }
  void TearDown() override {
    mMouse.reset();
    mDrives = nullptr;
    mPresetsBar = nullptr;
    mBrowser = nullptr;
    if (mWindow) {
      // The window gives up the frame before its native window goes, as the frame is released
      // separately below.
      mWindow->SetFrame(nullptr);
      mWindow->DestroyNativeWindow();
    }
    mWindow = nullptr;
    mFrame = nullptr;
    // These sources are global and the status handler points into this fixture, so both are reset
    // before its members are destroyed.
    SetDriveRootsSource(nullptr);
    SetStatusHandler(nullptr, nullptr);
    fs::remove_all(mRoot);
    TBaseViewsPrefs::DestroyInstance();
    DialogTest::TearDown();
  }

  // Takes x and y from the view's own corner and adds its place in the frame, so a test need not
  // know where the toolbar stands.
  void Click(const TView& view, int x, int y) {
    const TRectT<int> at = view.AbsoluteRect();
    mMouse->Press(at.mX + x, at.mY + y);
    mMouse->Release(at.mX + x, at.mY + y);
  }
  void RightClick(const TView& view, int x, int y) {
    const TRectT<int> at = view.AbsoluteRect();
    mMouse->RightPress(at.mX + x, at.mY + y);
    mMouse->Send(at.mX + x, at.mY + y, kMouseRightUp);
  }
  // Reads the tooltips from top to bottom. Only buttons that are shown exist in the field, so
  // after scrolling the first label belongs to the entry at the scroll offset.
  std::vector<std::string> ButtonLabels() const {
    std::vector<std::string> labels;
    for (int i = 0; i < mDrives->ButtonField()->ButtonCount(); ++i) {
      labels.push_back(Utf8(mDrives->ButtonField()->ButtonAt(i)->Tooltip()));
    }
    return labels;
  }

  fs::path mRoot;
  std::vector<std::string> mStatus;
  TPtr<TMainFrameView> mFrame;
  TPtr<TViewTestWindow> mWindow;
  std::unique_ptr<TMouseDriver> mMouse;
  TPtr<TToolbarBrowser> mBrowser;
  TPtr<TDrivesToolbarView> mDrives;
  TPtr<TFolderPresetsToolbarView> mPresetsBar;
};

TEST_F(DiskBrowserToolbarsTest, AsManyDriveButtonsAsFitWithArrowsWhenNotAllDo) {
  struct TCase {
    int mHeight;
    int mButtons;
    bool mArrows;
  };
  // A button is 18 pixels high, so 6 entries fit from 108 up without arrows. Below that the two
  // arrows take 26 together: (100 - 26) / 18 gives 4, (44 - 26) / 18 gives 1, and 26 leaves no
  // room for a button.
  for (const TCase test : {TCase{100, 4, true}, TCase{108, 6, false}, TCase{44, 1, true}, TCase{26, 0, true},
                           TCase{200, 6, false}}) {
    mDrives->SetSize(18, test.mHeight);
    ASSERT_EQ(mDrives->Entries().size(), 6u);
    EXPECT_EQ(mDrives->ButtonField()->ButtonCount(), test.mButtons) << test.mHeight;
    EXPECT_EQ(mDrives->ArrowsShown(), test.mArrows) << test.mHeight;
    EXPECT_EQ(mDrives->UpArrow()->IsVisible(), test.mArrows) << test.mHeight;
  }
  mDrives->SetSize(18, 100);
  EXPECT_EQ(mDrives->ButtonField()->Position().mY, 13);
  // The down arrow follows the last button at 85 and does not stick to the bottom edge at 100.
  EXPECT_EQ(mDrives->DownArrow()->Position().mY, 13 + 4 * 18);
  EXPECT_EQ(ButtonLabels(),
            (std::vector<std::string>{"Switch to your home directory.", "Switch to drive '/'.",
                                      "Switch to drive '/media/a'.", "Switch to drive '/media/b'."}));

  // Scrolled to the end by the wheel and the down arrow; no further than the last entry.
  mMouse->Send(5, 50, kMouseWheelDown);
  Click(*mDrives->DownArrow(), 5, 5);
  Click(*mDrives->DownArrow(), 5, 5);
  // The wheel and the first click reach 2; the second click changes nothing, because 6 entries
  // less 4 buttons allow an offset of 2 at most.
  EXPECT_EQ(mDrives->ScrollOffset(), 2);
  EXPECT_EQ(ButtonLabels().back(), "Switch to drive '/run/media/d'.");
  mMouse->Wheel(5, 50);
  EXPECT_EQ(mDrives->ScrollOffset(), 1);
  // Back to offset 2, so that the enlargement has something to reset.
  Click(*mDrives->DownArrow(), 5, 5);
  // Enlarged until all fit: the offset falls back to 0.
  mDrives->SetSize(18, 108);
  EXPECT_EQ(mDrives->ScrollOffset(), 0);
  EXPECT_EQ(ButtonLabels().front(), "Switch to your home directory.");
}

TEST_F(DiskBrowserToolbarsTest, ClicksChangeToTheDesktopTheLibraryOrTheDrive) {
  // A browser with a user library gets one more entry, second in the list, which moves the drives
  // down by one. Without it the other tests see 6 entries.
  mBrowser->mUserLibrary = TDirectory(TString(u"/tmp/library/"));
  mDrives->SetSize(18, 200);
  ASSERT_EQ(mDrives->Entries().size(), 7u);
  EXPECT_EQ(Utf8(mDrives->Entries()[1]), "User Library");
  Click(*mDrives->ButtonField(), 5, 5);
  Click(*mDrives->ButtonField(), 5, 18 + 5);
  // The fourth button: home, library, '/' and then '/media/a'. The browser receives the drive with
  // a trailing '/'.
  Click(*mDrives->ButtonField(), 5, 3 * 18 + 5);
  EXPECT_EQ(mBrowser->mChanges,
            (std::vector<std::string>{Utf8(DesktopDirectory().Path()), "/tmp/library/", "/media/a/"}));
}

TEST_F(DiskBrowserToolbarsTest, PresetButtonsStoreByRightClickAndRestoreByLeftClick) {
  mPresetsBar = new TFolderPresetsToolbarView(mBrowser.Get(), mBrowser->mPresets.Get(), TString(u"Icons/Preset"),
                                              TString(u"Icons/InactivePreset"));
  mPresetsBar->SetPosition(40, 0);
  mFrame->InsertChild(mPresetsBar.Get(), 2);
  ASSERT_EQ(mPresetsBar->ButtonCount(), 2);
  // The path is the prefix, the index plus 1 and the ending. The prefix tells whether the preset
  // holds anything, so storing switches button 1 from InactivePreset2 to Preset2.
  EXPECT_EQ(Utf8(mPresetsBar->IconPath(1)), "Icons/InactivePreset2.bmp");
  EXPECT_EQ(Utf8(mPresetsBar->ButtonTooltip(1)),
            "No preset stored.\nStore a preset with a right mouse button click.");

  const std::string drums = (mRoot / "Library/Drums").string() + "/";
  // A store takes the folder selected in the tree, so the selection comes first.
  mBrowser->mTree->SelectPath(TDirectory(TString(drums.c_str())));
  // y 23 falls into the second button, which covers 18 to 36.
  RightClick(*mPresetsBar, 5, 18 + 5);
  EXPECT_EQ(Utf8(mPresetsBar->IconPath(1)), "Icons/Preset2.bmp");
  // Its neighbour keeps the inactive icon: a store touches one preset only.
  EXPECT_EQ(Utf8(mPresetsBar->IconPath(0)), "Icons/InactivePreset1.bmp");
  EXPECT_FALSE(mPresetsBar->ButtonTooltip(1).IsEmpty());
  EXPECT_NE(Utf8(mPresetsBar->ButtonTooltip(1)).find("Drums"), std::string::npos)
      << Utf8(mPresetsBar->ButtonTooltip(1));

  // Drops whatever the store reported, so that only the restore is compared.
  mStatus.clear();
  Click(*mPresetsBar, 5, 18 + 5);
  EXPECT_EQ(mStatus, (std::vector<std::string>{"0 Successfully restored preset '2'."}));
  mStatus.clear();
  Click(*mPresetsBar, 5, 5);
  EXPECT_TRUE(mStatus.empty()) << "a never-stored preset restores nothing";
}

TEST_F(DiskBrowserToolbarsTest, FileListTogglesWriteTheBrowsersOptionsAndReloadForAllFiles) {
  const TPtr<TFileListToolbarView> toggles = new TFileListToolbarView(mBrowser.Get());
  toggles->SetPosition(40, 100);
  mFrame->InsertChild(toggles.Get(), 2);
  // Three buttons of 18 pixels each.
  EXPECT_EQ(toggles->Size(), (TPointT<int>{54, 18}));
  EXPECT_EQ(Utf8(toggles->PrehearButton()->Tooltip()),
            "Enable this option to preview samples when selecting them.");
  Click(*toggles->PrehearButton(), 5, 5);
  EXPECT_TRUE(mBrowser->mPrehear);
  // This option changes which files are listed, so it asks for a reload. The prehear click before
  // it did not, hence the count of exactly 1.
  Click(*toggles->AllFilesButton(), 5, 5);
  EXPECT_TRUE(mBrowser->ShowAllFiles());
  EXPECT_EQ(mBrowser->mReloads, 1);
  Click(*toggles->PrehearButton(), 5, 5);
  EXPECT_FALSE(mBrowser->mPrehear);
}

TEST_F(DiskBrowserToolbarsTest, AddressBarFollowsTheTreeAndShowsATypedFolderOrRefusesAMissingOne) {
  const TPtr<TDirectoryListAddressBarView> bar = new TDirectoryListAddressBarView(mBrowser->mTree.Get());
  bar->SetPosition(40, 250);
  bar->SetSize(300, 18);
  mFrame->InsertChild(bar.Get(), 2);
  const std::string library = (mRoot / "Library").string() + "/";
  const std::string drums = (mRoot / "Library/Drums").string() + "/";
  EXPECT_EQ(Utf8(bar->ShownPath()), library) << "the listener is called once at registration";
  mBrowser->mTree->SelectPath(TDirectory(TString(drums.c_str())));
  EXPECT_EQ(Utf8(bar->ShownPath()), drums);

  // Types a path as a user would: the click opens the field, SelectAll makes the first character
  // replace the old path, and key code 104 ends the editing. One key is sent per byte, which is
  // enough for the ASCII paths here. A failed ASSERT leaves only this lambda, not the test.
  const auto type = [&](const std::string& text) {
    Click(*bar->Field(), 5, 5);
    ASSERT_TRUE(bar->Field()->IsEditing());
    bar->Field()->SelectAll();
    for (const char c : text) {
      bar->Field()->OnKeyDown(TKeyboardKey(0, 0, char16_t(c)), 0, 0);
    }
    bar->Field()->OnKeyDown(TKeyboardKey(104, 0, 0), 0, 0);
    ASSERT_FALSE(bar->Field()->IsEditing());
  };
  // The temporary folder lies above the tree's root, so the tree has to leave Library to select
  // it. It is typed without the final '/' and shown with it.
  type(mRoot.string());
  EXPECT_EQ(Utf8(mBrowser->mTree->SelectedDirectory().Path()), mRoot.string() + "/");
  EXPECT_EQ(Utf8(bar->ShownPath()), mRoot.string() + "/");
  EXPECT_TRUE(mStatus.empty());

  const std::string missing = (mRoot / "Nowhere").string();
  type(missing);
  EXPECT_EQ(Utf8(bar->ShownPath()), mRoot.string() + "/") << "the previous path comes back";
  EXPECT_EQ(Utf8(mBrowser->mTree->SelectedDirectory().Path()), mRoot.string() + "/");
  // The message quotes the text as typed, with no '/' added.
  EXPECT_EQ(mStatus, (std::vector<std::string>{"2 The directory '" + missing + "' is not accessible or does not exist"}));
}

TEST_F(DiskBrowserToolbarsTest, ToolbarsDraw) {
  const TScopedVariable locale("LC_ALL", "C");
  // Drives with arrows (6 entries, 4 fit), presets with the second one stored, the toggles with
  // prehearing on, and the address bar on the selected folder.
  mDrives->SetPosition(0, 0);
  mDrives->SetSize(18, 100);
  mPresetsBar = new TFolderPresetsToolbarView(mBrowser.Get(), mBrowser->mPresets.Get(), TString(u"Icons/Preset"),
                                              TString(u"Icons/InactivePreset"));
  mPresetsBar->SetPosition(24, 0);
  mFrame->InsertChild(mPresetsBar.Get(), 2);
  mBrowser->mTree->SelectPath(TDirectory(TString(((mRoot / "Library/Drums").string() + "/").c_str())));
  RightClick(*mPresetsBar, 5, 18 + 5);
  const TPtr<TFileListToolbarView> toggles = new TFileListToolbarView(mBrowser.Get());
  toggles->SetPosition(48, 0);
  mFrame->InsertChild(toggles.Get(), 3);
  // Set directly on the browser, so the toggle shows it only after the refresh below.
  mBrowser->mPrehear = true;
  const TPtr<TDirectoryListAddressBarView> bar = new TDirectoryListAddressBarView(mBrowser->mTree.Get());
  bar->SetPosition(48, 24);
  bar->SetSize(120, 18);
  mFrame->InsertChild(bar.Get(), 4);
  // The browser starts at x 100 and would cover parts of the toggles, which end at 102, and of the
  // address bar, which ends at 168.
  mBrowser->SetVisible(false);
  mFrame->RefreshLinkedValues();
  const TPtr<TSurface> surface = Canvas(180, 104);
  mFrame->DrawTree(*surface);
  ExpectSurfaceMatchesGoldenImage(*surface, "views/DiskBrowserToolbars",
                                  "drives with both arrows, two preset buttons (the second stored), the three "
                                  "toggles (prehear on) and a shortened address (DejaVu)");
}

}  // namespace
