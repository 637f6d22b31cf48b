// The plug-in editor view: its sizes, the host negotiation of its two modes, the resize grip and
// its shut-down, over a fake shell that grants or refuses the host resizes and a view window on
// a fake native window (a 1920 x 1040 work area at UI scale 1).

#include "app/graphics/fonts/FontEngine.h"
#include "app/graphics/fonts/FontResolution.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/graphics/surface/Surface.h"
#include "app/platform/x11/GraphPortImpl.h"
#include "app/windows/WindowImpl.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/windows/ViewWindow.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/GlobalSongData.h"
#include "model/song/LumboSong.h"
#include "player/live/NoteOnOffInputHandler.h"
#include "shell/app/LumboSkin.h"
#include "shell/editor/LumboEditorContent.h"
#include "shell/editor/LumboPluginGui.h"
#include "shell/instance/LumboPluginDocument.h"
#include "tests/app/FakeWindowImpl.h"
#include "tests/base/ThreadSystemFixture.h"
#include "tests/model/SongTestSupport.h"
#include "tests/shell/PrefsTestSupport.h"
#include "tests/support/GoldenImage.h"
#include "views/browser/DiskBrowserTabBar.h"
#include "views/browser/DiskBrowserToolbars.h"
#include "views/browser/FileListView.h"
#include "views/browser/LumboDiskBrowserView.h"
#include "views/common/ComputerKeyboardView.h"
#include "views/files/FileHandler.h"
#include "views/frame/LumboEditorFrameView.h"
#include "views/frame/LumboGlobalPropertiesView.h"
#include "views/frame/LumboPhraseGeneratorView.h"
#include "views/instrument/SampleGeneratorView.h"
#include "views/phrase/InstrumentPhraseEditorView.h"
#include "views/sample_editor/SampleWaveView.h"

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

using TEditorSize = TAudioPluginShell::TEditorSize;

// A host shell that grants or refuses the editor's resizes and records what it was asked.
class TFakeEditorShell : public TAudioPluginShell {
public:
  // The base gets no other collaborators than the view. Handing it the view is what makes the
  // view's resize questions arrive at this fake, so a test needs a shell even if it never looks at
  // the requests.
  explicit TFakeEditorShell(TGui* gui) : TAudioPluginShell(nullptr, nullptr, gui) {}

  bool CanResizeEditor() const override { return mCanResize; }
  // The request is recorded before the answer is given, so a refused one shows up in mRequests
  // too. Tests that count requests therefore count questions, not resizes that took place.
  bool RequestEditorResize(TEditorSize oldSize, TEditorSize newSize) override {
    mRequests.emplace_back(oldSize, newSize);
    return mGrants;
  }

  // Answers whether the host can resize at all, which is a different matter from mGrants, the
  // answer to a single request. A test that wants it false sets it before OpenWindow, because the
  // editor acts on it when the window opens.
  bool mCanResize = true;
  bool mGrants = true;
  // Pairs of old size and new size in the order they were asked, in the host's units. At UI scale
  // 1 these equal the window's own sizes.
  std::vector<std::pair<TEditorSize, TEditorSize>> mRequests;
};

// The host's editor window, on a fake native window.
class TPluginGuiTestWindow : public TViewWindow {
public:
  // The factory passed here decides the type of the native window, and Native() depends on it.
  TPluginGuiTestWindow() : TViewWindow(nullptr, kEmbeddedWindow, &TWindowWithFakeNative::MakeNative) {}
  // The unchecked cast holds only because the constructor installs the fake's factory. With
  // another factory this would have to change as well.
  TFakeWindowImpl& Native() const { return static_cast<TFakeWindowImpl&>(*NativeWindow()); }
};

// Fixture for the editor view without a real host. A test usually stores a windowed size, calls
// MakeGui for the mode it starts in, adjusts the fake shell's answers and then calls OpenWindow.
// That order matters: the size and the mode are taken up while the view is built and opened, so
// values set later test something else.
class LumboPluginGuiTest : public LumboPrefsFixture {
protected:
  void SetUp() override {
    LumboPrefsFixture::SetUp();
    // Held in an optional so that TearDown can end the role at a chosen point, after the last view
    // code has run and before the base fixture goes down.
    mGuiRole.emplace(kThreadRoleGui);
    // The screen has to be in place before a view is built, since the limits the tests expect
    // (1920 x 1040 and its fractions) come from this work area.
    InstallFakeScreen(MakeFullHdScreen());
    mPrefs = &StartPreferences();
    // The editor frame's lists and switches load the skin's pictures.
    std::filesystem::copy(
        std::string(LUMBO_SOURCE_DIR) + "/resources/Skin", ResourcesFolder() + "Skin",
        std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
  }
  // Works from the outside in: the window lets go of the view, then the shell built around the
  // view goes, then the view itself. The message pump runs while the thread still has its GUI
  // role, so work left behind by the closing is done before the role ends. Tests may have released
  // some of these already; the steps accept that.
  void TearDown() override {
    CloseWindow();
    mShell = nullptr;
    mGui = nullptr;
    ForgetGuiInputState();
    PumpUntilIdle();
    mGuiRole.reset();
    LumboPrefsFixture::TearDown();
  }

  // Writes the remembered size of the full editor straight into the preferences. No limits are
  // applied here, so tests can store sizes that are too small or too large and watch the view
  // correct them.
  static void StoreWindowedSize(int width, int height) {
    TGraphPortPrefs::Instance()->mWindowedModeSize = TPointT<int>{width, height};
  }
  static TPointT<int> StoredWindowedSize() { return TGraphPortPrefs::Instance()->mWindowedModeSize.Value(); }

  // The editor view in the given mode, held by a fake shell.
  TLumboPluginGui& MakeGui(bool full) {
    // The mode is set before the view is constructed, so the view starts in it and no mode change,
    // and hence no resize request, is involved.
    mPrefs->mEditorIsVisible = full;
    // Built without a document. Tests that need an instrument construct the view themselves and
    // repeat the steps of this method.
    mGui = new TLumboPluginGui(nullptr);
    mShell = new TFakeEditorShell(mGui.Get());
    return *mGui;
  }
  // The host's window opens with the editor in it.
  TPluginGuiTestWindow& OpenWindow() {
    // May be called again after CloseWindow: the view outlives its window, and a new window takes
    // the same view.
    mWindow = new TPluginGuiTestWindow();
    mWindow->Native().StartShown();
    mWindow->SetMainFrameView(mGui.Get());
    return *mWindow;
  }
  // Does nothing without an open window, so a test can close it and TearDown can call this again.
  // The view is detached before the native window is destroyed; the member is cleared last because
  // both calls need it.
  void CloseWindow() {
    if (mWindow) {
      mWindow->SetMainFrameView(nullptr);
      mWindow->DestroyNativeWindow();
      mWindow = nullptr;
    }
  }
  // Needs an open window, as does WindowMinimum. With the window closed, ask the view for its size
  // instead.
  TPointT<int> WindowSize() const { return mWindow->GetSize(); }
  // The cast relies on the editor frame being a TLumboEditorFrameContent, and the view must exist.
  // The reference is good only as long as mGui holds the view.
  TLumboEditorFrameView& ContentFrame() const {
    return static_cast<TLumboEditorFrameContent&>(*mGui->EditorFrame()).Frame();
  }
  // The compact editor: the root's margins around the frame's minimum (the editor hidden).
  TPointT<int> CompactSize() const {
    constexpr int kMargins = 2 * TLumboPluginGui::kRootMargin;
    return {kMargins + ContentFrame().MinimumWidth(), kMargins + ContentFrame().MinimumHeight()};
  }
  TPointT<int> WindowMinimum() const { return mWindow->NativeWindow()->MinimumSize(); }

  std::optional<TScopedThreadRole> mGuiRole;
  TLumboPrefs* mPrefs = nullptr;
  TPtr<TLumboPluginGui> mGui;
  TPtr<TFakeEditorShell> mShell;
  TPtr<TPluginGuiTestWindow> mWindow;
};

// Width and height are limited separately: 900 x 3000 is raised to 1080 in width and cut to 1040
// in height. A stored 0 x 0 needs no special case, as the minimum catches it. One view serves all
// the cases, which also shows that the preference is read anew at each call.
TEST_F(LumboPluginGuiTest, TheFullEditorSizeKeepsTheMinimumAndTheWorkArea) {
  struct TCase {
    TPointT<int> mStored;
    TPointT<int> mExpected;
  };
  const TCase cases[] = {
      {{900, 500}, {1080, 600}},   {{5000, 3000}, {1920, 1040}}, {{1300, 800}, {1300, 800}},
      {{900, 3000}, {1080, 1040}}, {{0, 0}, {1080, 600}},
  };
  TLumboPluginGui& gui = MakeGui(true);
  for (const TCase& testCase : cases) {
    StoreWindowedSize(testCase.mStored.mX, testCase.mStored.mY);
    EXPECT_EQ(gui.FullEditorDefaultSize(), testCase.mExpected)
        << testCase.mStored.mX << "x" << testCase.mStored.mY;
  }
  // The compact editor is the root's margins around the frame's minimum with the editor hidden:
  // the global properties bar and the collapsed phrase generator.
  mPrefs->mEditorIsVisible = false;
  const TPointT<int> compact = gui.CompactEditorSize();
  EXPECT_EQ(compact, CompactSize());
  // Guards against a compact size that still contains the hidden editor, whose minimum alone would
  // be far higher than 100.
  EXPECT_LT(compact.mY, 100);
  EXPECT_GE(compact.mX, ContentFrame().GlobalPropertiesView().ControlRow().ContentSize().mX);
}

// A stored size larger than the screen is treated differently here than in FullEditorDefaultSize,
// which allows the whole work area. After a mode change 1920 * 17 / 18 = 1813.3 gives 1813 and
// 1040 * 17 / 18 = 982.2 gives 982.
TEST_F(LumboPluginGuiTest, AModeChangeKeepsTheFullEditorInsideSeventeenEighteenthsOfTheWorkArea) {
  StoreWindowedSize(5000, 3000);
  MakeGui(false);
  OpenWindow();
  const TPointT<int> compact = CompactSize();
  EXPECT_EQ(WindowSize(), compact);
  mGui->SetEditorVisible(true);
  EXPECT_EQ(WindowSize(), (TPointT<int>{1813, 982}));
  EXPECT_EQ(WindowMinimum(), (TPointT<int>{1080, 600}));
  // The window, the view and the request must agree. A view left at its old size inside a resized
  // window would pass the window check alone.
  EXPECT_EQ(mGui->Size(), (TPointT<int>{1813, 982}));
  ASSERT_EQ(mShell->mRequests.size(), 1u);
  EXPECT_EQ(mShell->mRequests[0].first, (TEditorSize{compact.mX, compact.mY}));
  EXPECT_EQ(mShell->mRequests[0].second, (TEditorSize{1813, 982}));
}

// Checks the answer to sizes the host proposes, as opposed to sizes the view asks for. The limit
// is on both axes, so 1080 x 599 fails by one pixel, and there is no upper limit at the work area:
// 2000 is wider than the 1920 of the screen and is accepted.
TEST_F(LumboPluginGuiTest, TheHostMaySizeTheFullEditorDownToTheScaledMinimumOnly) {
  TLumboPluginGui& gui = MakeGui(true);
  struct TCase {
    TEditorSize mSize;
    bool mAccepted;
  };
  for (const TCase& testCase : {TCase{{1000, 700}, false}, TCase{{1080, 600}, true},
                                TCase{{1080, 599}, false}, TCase{{2000, 1000}, true}}) {
    EXPECT_EQ(gui.CanResizeTo(testCase.mSize), testCase.mAccepted)
        << testCase.mSize.mX << "x" << testCase.mSize.mY;
  }
  // Host sizes are in scaled pixels, so at 150 percent the minimum of 1080 x 600 becomes 1620 x
  // 900. The size that was just accepted at scale 1 is now refused.
  TGraphPortPrefs::Instance()->mUIScaleFactor.SetValue(TGraphPort::kScale150);
  for (const TCase& testCase : {TCase{{1080, 600}, false}, TCase{{1619, 900}, false},
                                TCase{{1620, 899}, false}, TCase{{1620, 900}, true}}) {
    EXPECT_EQ(gui.CanResizeTo(testCase.mSize), testCase.mAccepted)
        << testCase.mSize.mX << "x" << testCase.mSize.mY;
  }
  // Changing the preference is enough to change what IsFullEditorShown reports. In compact mode
  // the host cannot choose a size, so even one far above the full editor's minimum is refused.
  mPrefs->mEditorIsVisible = false;
  EXPECT_FALSE(gui.IsFullEditorShown());
  for (const TEditorSize size : {TEditorSize{1620, 900}, TEditorSize{5000, 5000}}) {
    EXPECT_FALSE(gui.CanResizeTo(size));
  }
}

// Follows a granted switch from full to compact through everything it touches: the preference, the
// window's size and minimum, the parts that belong to the full editor, and the stored size.
TEST_F(LumboPluginGuiTest, AGrantedCompactModeHidesTheFullEditorsParts) {
  StoreWindowedSize(1300, 800);
  TLumboPluginGui& gui = MakeGui(true);
  OpenWindow();
  ASSERT_EQ(WindowSize(), (TPointT<int>{1300, 800}));
  EXPECT_TRUE(gui.Separator()->IsVisible());
  EXPECT_TRUE(gui.ResizeCorner()->IsVisible());
  EXPECT_TRUE(gui.TabBar()->IsVisible());
  EXPECT_TRUE(gui.IsFullEditorShown());

  gui.SetEditorVisible(false);
  EXPECT_FALSE(mPrefs->mEditorIsVisible.Value());
  EXPECT_FALSE(gui.IsFullEditorShown());
  const TPointT<int> compact = CompactSize();
  EXPECT_EQ(WindowSize(), compact);
  // The minimum has to drop along with the size. If it stayed at 1080 x 600, the window could not
  // take the compact size.
  EXPECT_EQ(WindowMinimum(), compact);
  EXPECT_FALSE(gui.Separator()->IsVisible());
  EXPECT_FALSE(gui.ResizeCorner()->IsVisible());
  EXPECT_FALSE(gui.TabBar()->IsVisible());
  ASSERT_EQ(mShell->mRequests.size(), 1u);
  EXPECT_EQ(mShell->mRequests[0].first, (TEditorSize{1300, 800}));
  EXPECT_EQ(mShell->mRequests[0].second, (TEditorSize{compact.mX, compact.mY}));
  // Leaving the full editor kept its size for the next time.
  EXPECT_EQ(StoredWindowedSize(), (TPointT<int>{1300, 800}));

  // Asking for the mode that is already shown must not reach the host, so the count stays at one.
  gui.SetEditorVisible(false);
  EXPECT_EQ(mShell->mRequests.size(), 1u);
}

// The host has the last word: after a refusal the preference, the visible parts, the size and the
// minimum must all be those of the earlier mode. Both directions are tried, because a switch that
// changed the preference first and asked afterwards would have to take it back in each.
TEST_F(LumboPluginGuiTest, ARefusedResizeKeepsTheEarlierModeSizeAndMinimum) {
  StoreWindowedSize(1300, 800);
  TLumboPluginGui& gui = MakeGui(true);
  OpenWindow();
  mShell->mGrants = false;
  gui.SetEditorVisible(false);
  EXPECT_TRUE(mPrefs->mEditorIsVisible.Value());
  EXPECT_TRUE(gui.IsFullEditorShown());
  EXPECT_TRUE(gui.ResizeCorner()->IsVisible());
  EXPECT_EQ(WindowSize(), (TPointT<int>{1300, 800}));
  EXPECT_EQ(WindowMinimum(), (TPointT<int>{1080, 600}));
  EXPECT_EQ(gui.Size(), (TPointT<int>{1300, 800}));

  // From the compact editor a refused full editor stays compact.
  mShell->mGrants = true;
  gui.SetEditorVisible(false);
  ASSERT_FALSE(gui.IsFullEditorShown());
  mShell->mGrants = false;
  gui.SetEditorVisible(true);
  EXPECT_FALSE(mPrefs->mEditorIsVisible.Value());
  EXPECT_FALSE(gui.ResizeCorner()->IsVisible());
  EXPECT_EQ(WindowSize(), CompactSize());
  EXPECT_EQ(WindowMinimum(), CompactSize());
}

// The compact size must not get into the stored size, or the full editor would come back tiny. The
// second half closes a compact window and expects the 1400 x 900 of the first to be still there.
TEST_F(LumboPluginGuiTest, ClosingStoresTheSizeOfTheFullEditorOnly) {
  StoreWindowedSize(1300, 800);
  MakeGui(true);
  OpenWindow();
  // The native window and the view are both given the new size, so closing finds 1400 x 900
  // whichever of the two it reads.
  mWindow->Native().SetSize({1400, 900});
  mGui->SetSize(1400, 900);
  CloseWindow();
  EXPECT_EQ(StoredWindowedSize(), (TPointT<int>{1400, 900}));

  // Switched while no window is open, so the change of mode has to work on the view alone and must
  // leave the stored size as it is.
  mGui->SetEditorVisible(false);
  OpenWindow();
  ASSERT_FALSE(mGui->IsFullEditorShown());
  CloseWindow();
  EXPECT_EQ(StoredWindowedSize(), (TPointT<int>{1400, 900}));
}

// Without host resizing the two modes cannot have different window sizes, so the editor turns the
// preference to full even though the test starts in compact mode, and the toggle is disabled with
// a tooltip that gives the reason.
TEST_F(LumboPluginGuiTest, AHostThatCannotResizeForcesTheFullEditorAndDisablesTheToggle) {
  const TLogRecorder log;
  MakeGui(false);
  // Set between MakeGui and OpenWindow, since the check runs as the window opens.
  mShell->mCanResize = false;
  OpenWindow();
  const std::u16string line = u"Host does not support UI resizing. Force full editor to be always shown.";
  EXPECT_EQ(CountLogged(log, u"Lumbo", line), 1);
  EXPECT_TRUE(mPrefs->mEditorIsVisible.Value());
  EXPECT_TRUE(mGui->IsFullEditorShown());
  EXPECT_EQ(WindowMinimum(), (TPointT<int>{1080, 600}));
  TControl* toggle = mGui->EditorFrame()->EditorVisibilityToggle();
  ASSERT_NE(toggle, nullptr);
  EXPECT_FALSE(toggle->IsEnabled());
  EXPECT_EQ(toggle->Tooltip(), TString(u"Toggle visibility of the instrument editor.\n"
                                       u"DISABLED. Plugin host does not support window resizing."));
  // The message belongs to the opening of a window, not to the change of mode: by now the
  // preference already says full, and it is logged a second time all the same.
  CloseWindow();
  OpenWindow();
  EXPECT_EQ(CountLogged(log, u"Lumbo", line), 2);
}

// The drag works with a reference point, which moves only by as much as the window really did.
// That keeps the grip under the pointer: once the window has stopped at its minimum, the pointer
// must come back to the reference before the window grows again.
TEST_F(LumboPluginGuiTest, DraggingTheGripStopsAtTheMinimumAndAsksTheHostPerStep) {
  StoreWindowedSize(1200, 700);
  MakeGui(true);
  OpenWindow();
  TLumboPluginGuiResizeCornerView& corner = *mGui->ResizeCorner();
  EXPECT_EQ(corner.Position(), (TPointT<int>{1200 - corner.Width(), 700 - corner.Height()}));
  EXPECT_EQ(corner.Cursor(), TLumboPluginGuiResizeCornerView::kCursorShape);
  ASSERT_TRUE(corner.WantsMouseCapture(1195, 695, 0));
  StartMouseCapture(&corner, 1195, 695, 0);
  ASSERT_EQ(corner.DragReference(), (TPointT<int>{1195, 695}));

  // Far inward: clamped to the minimum, asked once with host sizes.
  corner.OnMouseDrag(995, 495, 0);
  EXPECT_EQ(WindowSize(), (TPointT<int>{1080, 600}));
  ASSERT_EQ(mShell->mRequests.size(), 1u);
  EXPECT_EQ(mShell->mRequests[0].first, (TEditorSize{1200, 700}));
  EXPECT_EQ(mShell->mRequests[0].second, (TEditorSize{1080, 600}));
  EXPECT_EQ(corner.DragReference(), (TPointT<int>{1075, 595}));
  EXPECT_EQ(corner.Position(), (TPointT<int>{1080 - corner.Width(), 600 - corner.Height()}));

  // Further in, and back up to the reference: nothing moves.
  for (const TPointT<int> pointer :
       {TPointT<int>{900, 400}, TPointT<int>{1075, 595}, TPointT<int>{1000, 595}}) {
    // The three positions lie further in on both axes, exactly on the reference, and further in on
    // one axis only. A size that stays the same must not be put to the host, so the request count
    // stays at one.
    corner.OnMouseDrag(pointer.mX, pointer.mY, 0);
  }
  EXPECT_EQ(WindowSize(), (TPointT<int>{1080, 600}));
  EXPECT_EQ(mShell->mRequests.size(), 1u);
  EXPECT_EQ(corner.DragReference(), (TPointT<int>{1075, 595}));

  // Past the reference it grows again.
  corner.OnMouseDrag(1095, 605, 0);
  EXPECT_EQ(WindowSize(), (TPointT<int>{1100, 610}));
  ASSERT_EQ(mShell->mRequests.size(), 2u);
  EXPECT_EQ(mShell->mRequests[1].second, (TEditorSize{1100, 610}));
  EXPECT_EQ(corner.DragReference(), (TPointT<int>{1095, 605}));

  // The grip belongs to the full editor, so in compact mode it must refuse a press and not start a
  // resize.
  mGui->SetEditorVisible(false);
  EXPECT_FALSE(corner.WantsMouseCapture(0, 0, 0));
}

// The test before this one calls the grip directly. Here the events enter at the top view, so
// finding the grip under the pointer, capturing, passing on the moves and releasing are covered as
// well.
TEST_F(LumboPluginGuiTest, APressOnTheGripThroughTheFrameCapturesAndDragsIt) {
  StoreWindowedSize(1200, 700);
  MakeGui(true);
  OpenWindow();
  TLumboPluginGuiResizeCornerView& corner = *mGui->ResizeCorner();
  // The middle of the grip, so the press hits it whatever its size. The move of 40, 30 then turns
  // 1200 x 700 into 1240 x 730.
  const int x = 1200 - corner.Width() / 2;
  const int y = 700 - corner.Height() / 2;
  mGui->HandleMouseEvent(x, y, kMouseLeftDown, 0);
  ASSERT_TRUE(corner.HasMouseCapture());
  mGui->HandleMouseEvent(x + 40, y + 30, kMouseMove, 0);
  EXPECT_EQ(WindowSize(), (TPointT<int>{1240, 730}));
  ASSERT_EQ(mShell->mRequests.size(), 1u);
  EXPECT_EQ(mShell->mRequests[0].second, (TEditorSize{1240, 730}));
  mGui->HandleMouseEvent(x + 40, y + 30, kMouseLeftUp, 0);
  EXPECT_FALSE(corner.HasMouseCapture());
}

TEST_F(LumboPluginGuiTest, DestructionShutsDownFileIoGraphPortAndPreferencesInOrder) {
  MakeGui(true);
  // Counted while the view exists, so its own use of the preferences is included and must be gone
  // at the end: exactly one user fewer.
  const int users = PreferencesUserCount();
  // Starts after the view is built, so that messages from its construction do not mix with the
  // steps of the shut-down.
  const TLogRecorder log;
  mShell = nullptr;
  mGui = nullptr;
  std::vector<std::u16string> steps;
  // Other categories are left out, but the order is kept. The comparison covers the complete list,
  // so an extra or swapped step fails too.
  for (const auto& [category, text] : log.Recorded()) {
    if (category == u"Lumbo") {
      steps.push_back(text);
    }
  }
  EXPECT_EQ(steps, (std::vector<std::u16string>{u"Shutting down file I/O...", u"Shutting down graphport...",
                                                u"Releasing preferences..."}));
  EXPECT_EQ(PreferencesUserCount(), users - 1);
}


TEST_F(LumboPluginGuiTest, TheDiskBrowserSitsBesideTheEditorAndRescansWhenTheWindowIsActivated) {
  StoreWindowedSize(1300, 800);
  // Installed before the view is built, so the drives shown come from this list and not from the
  // machine running the test.
  SetDriveRootsSource([] { return std::vector<TString>{TString(u"/"), TString(u"/media/a")}; });
  TLumboPluginGui& gui = MakeGui(true);
  OpenWindow();
  ASSERT_NE(gui.DiskBrowser(), nullptr);
  EXPECT_EQ(TDiskBrowserView::Current(), gui.DiskBrowser());
  EXPECT_TRUE(gui.DiskBrowser()->IsVisibleInTree());
  const TRectT<int> editor = gui.EditorFrame()->AbsoluteRect();
  const TRectT<int> browser = gui.DiskBrowser()->AbsoluteRect();
  EXPECT_GE(browser.mX, editor.mX + editor.mWidth) << "right of the editor";
  EXPECT_EQ(browser.mWidth, mPrefs->mDiskBrowserWidth.Value() - 12) << "inside its row's margins of 6";
  EXPECT_GT(gui.TabBar()->AbsoluteRect().mX, browser.mX + browser.mWidth);

  // The window's activation lists the drives that came meanwhile.
  SetDriveRootsSource([] { return std::vector<TString>{TString(u"/"), TString(u"/media/a"), TString(u"/mnt/b")}; });
  // The view is told directly; the drive list changed just above is not picked up by the tab bar
  // until this call.
  gui.OnWindowActivated();
  EXPECT_EQ(gui.TabBar()->DrivesToolbar().Entries().back(), TString(u"/mnt/b"));
  // The browser's lists follow the editor's focus areas.
  std::vector<TFocusRootView*> areas;
  gui.FocusCycleViews(areas);
  ASSERT_FALSE(areas.empty());
  EXPECT_EQ(areas.back(), gui.DiskBrowser()->FileListView());

  // Hiding the browser gives the editor its width; the compact editor hides it with the bar.
  mPrefs->mDiskBrowserIsVisible = false;
  EXPECT_FALSE(gui.DiskBrowser()->IsVisibleInTree());
  // Switched on again first, so that the browser's disappearance below is due to the compact mode
  // alone. The preference must stay true, or the browser would be missing when the full editor
  // returns.
  mPrefs->mDiskBrowserIsVisible = true;
  gui.SetEditorVisible(false);
  EXPECT_FALSE(gui.DiskBrowser()->IsVisibleInTree());
  EXPECT_TRUE(mPrefs->mDiskBrowserIsVisible.Value());
  // The source is shared by the whole process, so it is put back for the tests that follow.
  SetDriveRootsSource(nullptr);
}

TEST_F(LumboPluginGuiTest, SwitchingFromTheCompactEditorKeepsTheBrowsersWidth) {
  StoreWindowedSize(1300, 800);
  TLumboPluginGui& gui = MakeGui(false);
  OpenWindow();
  // Pins the starting width, so the same number after the switch means that it was kept and not
  // that it happened to be set.
  ASSERT_EQ(mPrefs->mDiskBrowserWidth.Value(), 228);
  gui.SetEditorVisible(true);
  ASSERT_EQ(WindowSize(), (TPointT<int>{1300, 800}));
  EXPECT_EQ(mPrefs->mDiskBrowserWidth.Value(), 228) << "not clamped at the compact size on the way";
  EXPECT_EQ(gui.DiskBrowser()->Width(), 228 - 12);
}

// A clock that moves only when a test moves it. It reports 1000 counts per second, so the counter
// is simply milliseconds, and the tick count comes from the same value so that the two sources
// cannot disagree.
struct TPluginGuiFakeClock {
  static inline int64_t sMilliseconds = 0;
  static bool QueryFrequency(int64_t* frequency) {
    *frequency = 1000;
    return true;
  }
  static int64_t ReadCounter() { return sMilliseconds; }
  static uint32_t ReadTickCount() { return uint32_t(sMilliseconds); }
  // Static because the stopwatch code is given its address and not a temporary; it must exist for
  // as long as it is installed.
  static inline const TStopwatchClock kClock{&QueryFrequency, &ReadCounter, &ReadTickCount};
};

TEST_F(LumboPluginGuiTest, TheFrameTickMeasuresTheFrameRateOncePerSecond) {
  // Clock and start time are set before the view is built, so a timer started during construction
  // already reads the fake time.
  SetStopwatchClock(&TPluginGuiFakeClock::kClock);
  TPluginGuiFakeClock::sMilliseconds = 5000;
  MakeGui(true);
  TGraphPort& port = *TGraphPort::Instance();
  // Zero marks "nothing measured": the graph port is a shared instance and may still have a rate
  // from earlier.
  port.SetMeasuredFrameRate(0.0f);
  const auto ticks = [this](int count, int milliseconds) {
    for (int frame = 0; frame < count; ++frame) {
      TPluginGuiFakeClock::sMilliseconds += milliseconds;
      mGui->OnTimerTick();
    }
  };
  // Exactly one second is not more than one second: nothing measured yet.
  ticks(50, 20);
  EXPECT_EQ(port.MeasuredFrameRate(), 0.0f);
  ticks(1, 20);
  EXPECT_NEAR(port.MeasuredFrameRate(), 51.0f * 1000.0f / 1020.0f, 0.01f);
  // The count and the timer start again: 34 frames of 30 ms are the next measurement.
  ticks(33, 30);
  EXPECT_NEAR(port.MeasuredFrameRate(), 51.0f * 1000.0f / 1020.0f, 0.01f);
  ticks(1, 30);
  EXPECT_NEAR(port.MeasuredFrameRate(), 34.0f * 1000.0f / 1020.0f, 0.01f);
  SetStopwatchClock(nullptr);
}

// The editor drawn headless: the product's skin with the shipped skin files and fonts (the
// tests' fontconfig knows the skin's faces alone), the default theme.
class LumboPluginGuiDrawingTest : public LumboPluginGuiTest {
protected:
  // The order counts: the display variable is dealt with before anything graphical starts, the
  // skin files are in place before the font configuration is read again, and the theme is chosen
  // before the skin is created. The view comes later, in the tests, and finds all of it ready.
  void SetUp() override {
    LumboPluginGuiTest::SetUp();
    mNoDisplay = std::make_unique<TScopedVariable>("DISPLAY", nullptr);
    // The shipped skin, its font configuration and faces included.
    std::filesystem::copy(
        std::string(LUMBO_SOURCE_DIR) + "/resources/Skin", ResourcesFolder() + "Skin",
        std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
    ForgetFontConfiguration();
    InitFontEngine();
    // The graph port may exist already, in which case it is used as it is.
    if (!TGraphPort::Instance()) {
      TGraphPort::CreateInstanceOf<TGraphPortImpl>()->OnCreated();
    }
    TSkinColors::Instance()->mTextureSet.SetValue(TString(u"Default"));
    TSingleton<TSkin>::CreateInstanceOf<TLumboSkin>();
    // The drives of the machine the image was made on.
    SetDriveRootsSource([] { return std::vector<TString>{TString(u"/")}; });
  }
  // The view goes before the document it was built on, and both go before the skin, the fonts and
  // the file handler they may use. The base fixture then repeats some of the steps on empty
  // pointers, which does nothing.
  void TearDown() override {
    SetDriveRootsSource(nullptr);
    CloseWindow();
    mShell = nullptr;
    mGui = nullptr;
    mDocument = nullptr;
    // Only the tests with a document create the file handler, so there may be none to destroy.
    if (TFileHandler::Instance()) {
      TFileHandler::DestroyInstance();
    }
    TSingleton<TSkin>::DestroyInstance();
    TSingleton<TFontEngine>::DestroyInstance();
    ForgetFontConfiguration();
    mNoDisplay.reset();
    LumboPluginGuiTest::TearDown();
  }

  // The editor drawn whole at the size, and the rectangle's pixels out of it; null without a
  // surface.
  TPtr<TSurface> DrawnPart(const TPointT<int>& size, const TRectT<int>& rect) const {
    TPtr<TSurface> whole = TGraphPort::Instance()->CreateOffscreenSurface(size, 0, nullptr);
    TPtr<TSurface> part = TGraphPort::Instance()->CreateOffscreenSurface({rect.mWidth, rect.mHeight}, 0, nullptr);
    if (!whole || !part) {
      return nullptr;
    }
    mGui->DrawTree(*whole);
    for (int y = 0; y < rect.mHeight; ++y) {
      for (int x = 0; x < rect.mWidth; ++x) {
        // Copies one pixel as an opaque 1 x 1 rectangle. For a rectangle starting at 10, 20 the
        // part's pixel 0, 0 is the whole's 10, 20.
        part->FillRect({x, y, 1, 1}, whole->GetPixel({rect.mX + x, rect.mY + y}), 1.0f);
      }
    }
    return part;
  }

  std::unique_ptr<TScopedVariable> mNoDisplay;
  TPtr<TLumboPluginDocument> mDocument;
};

TEST_F(LumboPluginGuiDrawingTest, TheFullEditorDrawsItsFrameSeparatorAndGrip) {
  StoreWindowedSize(1080, 600);
  TLumboPluginGui& gui = MakeGui(true);
  // No window is opened: the view already has its stored size once it is built, which the drawing
  // relies on.
  ASSERT_EQ(gui.Size(), (TPointT<int>{1080, 600}));
  TPtr<TSurface> surface = TGraphPort::Instance()->CreateOffscreenSurface({1080, 600}, 0, nullptr);
  ASSERT_NE(surface, nullptr);
  gui.DrawTree(*surface);
  ExpectSurfaceMatchesGoldenImage(
      *surface, "shell/LumboPluginGui-Full",
      "golden image made with DejaVu Sans, the shipped skin files and the default theme");
}

TEST_F(LumboPluginGuiDrawingTest, TheGlobalPropertiesBarDrawsItsControlRow) {
  StoreWindowedSize(1080, 600);
  // The plug-in's document with its default instrument.
  RegisterSongTestClasses();
  TFileHandler::CreateInstance()->OnCreated();
  mDocument = new TLumboPluginDocument();
  mPrefs->mEditorIsVisible = true;
  mGui = new TLumboPluginGui(mDocument.Get());
  mShell = new TFakeEditorShell(mGui.Get());
  TLumboGlobalPropertiesView& bar = ContentFrame().GlobalPropertiesView();
  const TRectT<int> rect = bar.AbsoluteRect();
  // An empty bar would make the picture comparison meaningless, so the layout is checked before
  // anything is drawn.
  ASSERT_GT(rect.mWidth, 0);
  ASSERT_GT(rect.mHeight, 0);
  // The bar's own pixels, out of the whole editor.
  TPtr<TSurface> surface = DrawnPart({1080, 600}, rect);
  ASSERT_NE(surface, nullptr);
  ExpectSurfaceMatchesGoldenImage(
      *surface, "shell/LumboGlobalPropertiesBar",
      "golden image of the bar for a default instrument, made with DejaVu Sans, the shipped skin and theme");
}

// The "Phrases" tab of the full editor, for an instrument with two phrases, the first selected.
TEST_F(LumboPluginGuiDrawingTest, ThePhrasesTabShowsThePhrasePage) {
  StoreWindowedSize(1500, 700);
  RegisterSongTestClasses();
  TFileHandler::CreateInstance()->OnCreated();
  mDocument = new TLumboPluginDocument();
  mPrefs->mEditorIsVisible = true;
  TInstrumentPhraseGenerator& phrases = mDocument->Song().SelectedInstrument()->PhraseGenerator();
  // Inserted at 0 and then at 1, so the second follows the first. The selection is set explicitly
  // so that the picture does not depend on which one an insertion leaves selected.
  phrases.InsertPhrase(0);
  phrases.InsertPhrase(1);
  phrases.SelectPhrase(0);
  // The phrase map's bar shows the tempo: a fixed one rather than the one a new song draws.
  mDocument->Song().GlobalSongData().mBeatsPerMin = 120.0f;
  mGui = new TLumboPluginGui(mDocument.Get());
  mShell = new TFakeEditorShell(mGui.Get());
  ContentFrame().ShowPhraseEditor();
  // This test runs no window and no timer ticks, so the controls linked to model values are
  // refreshed by hand before the drawing.
  mGui->RefreshLinkedValues();
  TLumboPhraseGeneratorView& page = ContentFrame().PhraseGeneratorView();
  ASSERT_TRUE(page.IsVisibleInTree());
  EXPECT_TRUE(page.PhraseEditor().IsVisibleInTree());
  EXPECT_TRUE(page.ComputerKeyboard().IsVisibleInTree()) << "a pattern phrase is open";
  EXPECT_TRUE(page.GridColumnRow().IsVisibleInTree());
  const TRectT<int> rect = page.AbsoluteRect();
  ASSERT_GT(rect.mHeight, 300) << "the page fills the editor area";
  TPtr<TSurface> surface = DrawnPart({1500, 700}, rect);
  ASSERT_NE(surface, nullptr);
  ExpectSurfaceMatchesGoldenImage(
      *surface, "shell/LumboPhraseGeneratorPage",
      "golden image of the phrase page for two phrases, made with DejaVu Sans, the shipped skin and theme");
}

// The live input sends notes to the view that holds the keys: activating the window tells it
// which one that is (the phrase editor, the sample's waveform or neither), deactivating it
// that none does.
TEST_F(LumboPluginGuiDrawingTest, ActivationTellsTheLiveInputWhichEditorHoldsTheKeys) {
  // The handler is a shared instance. It is created only if there is none, and only then destroyed
  // at the end, so one made elsewhere is left alone.
  const bool madeHandler = TNoteOnOffInputHandler::Instance() == nullptr;
  if (madeHandler) {
    TNoteOnOffInputHandler::CreateInstance()->OnCreated();
  }
  TNoteOnOffInputHandler& handler = *TNoteOnOffInputHandler::Instance();
  // Cleared first, so the 1 found after the view is built must have been set by building it.
  handler.mEditorFlag = 0;
  RegisterSongTestClasses();
  TFileHandler::CreateInstance()->OnCreated();
  mDocument = new TLumboPluginDocument();
  mPrefs->mEditorIsVisible = true;
  mDocument->Song().SelectedInstrument()->PhraseGenerator().InsertPhrase(0);
  mGui = new TLumboPluginGui(mDocument.Get());
  mShell = new TFakeEditorShell(mGui.Get());
  EXPECT_EQ(handler.mEditorFlag, 1);
  struct TFocusCase {
    const char* mName;
    std::function<void()> mFocus;
    bool mPhraseEditor;
    bool mWaveView;
  };
  // The cases run in this order on one view. The phrase editor comes last because showing its page
  // changes the frame for whatever follows.
  const TFocusCase cases[] = {
      {"the frame itself", [&] { mGui->TakeFocus(); }, false, false},
      {"the sample's waveform", [&] { ContentFrame().SampleGeneratorView().WaveView().TakeFocus(); }, false, true},
      {"the phrase editor",
       [&] {
         // The page is shown before the focus is taken, so that the focus goes to a view that is
         // on display.
         ContentFrame().ShowPhraseEditor();
         ContentFrame().PhraseGeneratorView().PhraseEditor().TakeFocus();
       },
       true, false},
  };
  for (const TFocusCase& c : cases) {
    SCOPED_TRACE(c.mName);
    c.mFocus();
    // Deactivating first clears both flags, so what is found after the activation was set by it
    // and not left from the case before. It also shows that the focus inside the view survives the
    // deactivation, since the activation still finds it.
    mGui->OnWindowDeactivated(nullptr);
    EXPECT_FALSE(handler.mPhraseEditorFocused);
    EXPECT_FALSE(handler.mSampleWaveViewFocused);
    mGui->OnWindowActivated();
    EXPECT_EQ(handler.mPhraseEditorFocused, c.mPhraseEditor);
    EXPECT_EQ(handler.mSampleWaveViewFocused, c.mWaveView);
  }
  // Leaves the handler with no editor marked as holding the keys, before it is destroyed or handed
  // on to other tests.
  mGui->OnWindowDeactivated(nullptr);
  if (madeHandler) {
    TNoteOnOffInputHandler::DestroyInstance();
  }
}

}  // namespace
