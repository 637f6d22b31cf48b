/*
 * Drives context menus through a fake native window and a fake clock, covering entry layout,
 * placement near screen edges, keyboard and pointer navigation, sub-menu timing, failure to open a
 * window, and running a chosen entry. The fixture builds entries whose callbacks record into
 * shared state, puts a first-level frame in a window, and then calls the frame's key, mouse and
 * timer methods directly. Nothing happens by itself: a test moves the clock and then calls the
 * tick. The fixture's SetUp has to come first because it installs the screen, the clock and the
 * skin that menus use.
 */
#include "app/application/MenuEntry.h"
#include "app/application/TimerDispatcher.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/windows/WindowImpl.h"
#include "base/text/ReadableException.h"
#include "document/DocumentRoot.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/core/GuiInputState.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Counts the maneuvers that begin on this root, so a test can tell one maneuver around a choice
// from none or several.
class TContextMenuTestRoot : public TDocumentRoot {
public:
  TContextMenuTestRoot() { InitTypeName(); }
  void OnManeuverBegun() override { ++mBegun; }
  int mBegun = 0;
};

// A view window over a fake native window that shows at once.
class TContextMenuTestWindow : public TViewWindow {
public:
  TContextMenuTestWindow() : TViewWindow(nullptr, kPopupList, &TWindowWithFakeNative::MakeNative) {
    // The static_cast is unchecked, so the factory passed to the base constructor has to keep
    // producing TFakeWindowImpl objects; with another native window type this would be undefined
    // behaviour.
    static_cast<TFakeWindowImpl&>(*NativeWindow()).StartShown();
  }
};

class ContextMenuTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    InstallFakeScreen(MakeFullHdScreen());
    // The counter is static and keeps its value between tests, so it is put back to the same start
    // here before the clock is installed.
    TFakeStopwatchClock::sMilliseconds = 1000;
    SetStopwatchClock(&TFakeStopwatchClock::kClock);
    TSkin::CreateInstance();
    for (const char* name : {"ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "SwitchOn", "KeyAlt_Pc"}) {
      // Writes 7 by 7 grey pictures with a bright diagonal, one per icon name. The last test
      // deletes three of them again to see how a menu copes without.
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 7, 7, [](int x, int y) { return x == y ? 255 : 0; });
    }
  }
  void TearDown() override {
    // Tests that build a bare frame or a TContextMenu never call Show, so mWindow may be null.
    // Otherwise the frame is detached before its native window goes, and the window is released
    // after both.
    if (mWindow) {
      mWindow->SetMainFrameView(nullptr);
      mWindow->DestroyNativeWindow();
    }
    mWindow = nullptr;
    ForgetGuiInputState();
    SetStopwatchClock(nullptr);
    SkinTest::TearDown();
  }

  // The callback captures the fixture, so an entry must not be invoked after the test object is
  // gone. It holds its own copy of the name and reports it through Ran.
  TPtr<TMenuEntry> Entry(const char* name, bool enabled = true) {
    const std::string recorded = name;
    TPtr<TMenuEntry> entry = new TMenuEntry([this, recorded] { Ran(recorded); });
    entry->mName = TString(name);
    entry->mIsEnabled = enabled;
    return entry;
  }
  // An entry made from a list instead of a callback. It adds nothing to mRuns itself; its children
  // do when they are chosen.
  TPtr<TMenuEntry> SubMenuEntry(const char* name, const TContextMenuEntries& sub) {
    TPtr<TMenuEntry> entry = new TMenuEntry(sub);
    entry->mName = TString(name);
    return entry;
  }
  // Samples the window and the maneuver while the entry is running. Once the key call has
  // returned, both may have changed, so the order of closing, running and ending the maneuver
  // could not be checked from outside.
  void Ran(const std::string& name) {
    mRuns.push_back(name);
    mWindowOpenDuringRun = mWindow && mWindow->IsOpen();
    mManeuverOpenDuringRun = mRoot && mRoot->IsManeuverOpen();
  }
  // A first-level frame shown in a fake window.
  TPtr<TContextMenuMainFrameView> Show(const TContextMenuEntries& entries) {
    // A second call in the same test replaces mWindow, so the window checks then refer to the
    // newest menu. The returned pointer lets the caller keep using the frame.
    TPtr<TContextMenuMainFrameView> frame = new TContextMenuMainFrameView(entries, nullptr, -1, {100, 100}, true);
    mWindow = new TContextMenuTestWindow();
    mWindow->SetMainFrameView(frame.Get());
    return frame;
  }
  static void AdvanceClock(int milliseconds) { TFakeStopwatchClock::sMilliseconds += milliseconds; }
  static bool Key(TContextMenuMainFrameView& frame, int code) {
    return frame.OnKeyDown(TKeyboardKey(code, 0), 0, 0);
  }
  // The pointer over an entry of the level.
  static void MoveOver(TContextMenuMainFrameView& frame, int index) {
    // Aims 10 pixels in and 9 down from the entry's own corner, which is the middle of an 18-pixel
    // row.
    const TRectT<int> rect = frame.Content()->EntryRect(index);
    frame.Content()->OnMouseMove(rect.mX + 10, rect.mY + 9, 0);
  }

  TPtr<TContextMenuTestWindow> mWindow;
  TPtr<TContextMenuTestRoot> mRoot;
  std::vector<std::string> mRuns;
  // Starts as true, the opposite of what the choice test expects, so that test also fails if no
  // entry ran. The maneuver flag below starts as false for the same reason.
  bool mWindowOpenDuringRun = true;
  bool mManeuverOpenDuringRun = false;
};

TEST_F(ContextMenuTest, SeparatorsAddRoomAboveTheirEntries) {
  TContextMenuEntries entries = {Entry("A"), Entry("B"), Entry("C")};
  entries[1]->mBeginsGroup = true;
  entries[1]->mGroupTitle = TString(u"Group");
  entries[2]->mBeginsGroup = true;
  TPtr<TContextMenuMainFrameView> frame = new TContextMenuMainFrameView(entries, nullptr, -1, {100, 100}, true);
  const TContextMenuScrollableContentView& content = *frame->Content();
  // Rows are 18 high and separator room is added above its entry. B starts at 18 + 19 = 37, C at
  // 37 + 18 + 8 = 63, the content ends at 63 + 18 = 81, and the frame adds 8 more.
  EXPECT_EQ(content.EntryTop(0), 0);
  EXPECT_EQ(content.EntryTop(1), 18 + 19) << "a captioned separator adds 19";
  EXPECT_EQ(content.EntryTop(2), 36 + 19 + 8) << "a bare one 8";
  EXPECT_EQ(content.Height(), 63 + 18);
  EXPECT_EQ(frame->Height(), 81 + 8);
  // B covers y 37 to 54, so 40 hits it. The 19 pixels from 18 to 36 belong to no entry, so 20
  // gives -1.
  EXPECT_EQ(content.EntryAtPoint({5, 40}), 1);
  EXPECT_EQ(content.EntryAtPoint({5, 20}), -1) << "inside the separator's room";
}

TEST_F(ContextMenuTest, AMenuTallerThanTheWorkAreaScrollsAndIsTwentyPixelsWider) {
  TContextMenuEntries few = {Entry("Entry")};
  TContextMenuEntries many;
  // A hundred rows of 18 need 1800 pixels, well over the 1040 of the work area, which forces the
  // scroll bar.
  for (int i = 0; i < 100; ++i) {
    many.push_back(Entry("Entry"));
  }
  TPtr<TContextMenuMainFrameView> small = new TContextMenuMainFrameView(few, nullptr, -1, {100, 100}, true);
  TPtr<TContextMenuMainFrameView> tall = new TContextMenuMainFrameView(many, nullptr, -1, {100, 100}, true);
  EXPECT_FALSE(small->Content()->HasScrollBar());
  EXPECT_TRUE(tall->Content()->HasScrollBar());
  EXPECT_EQ(tall->Content()->Width(), small->Content()->Width() + 20);
  EXPECT_EQ(tall->Width(), tall->Content()->Width() + 2);
  EXPECT_LE(tall->Height(), 1040);
}

TEST_F(ContextMenuTest, PlacementKeepsMenusInsideTheWorkAreaAndSubMenusOpenLeftAtTheRightEdge) {
  const TRectT<int> work{0, 0, 1920, 1040};
  // With enough room the menu goes one pixel right of and below the point.
  EXPECT_EQ(PlaceContextMenu({100, 100}, {120, 60}, work), TPointT<int>(101, 101));
  // 1901 + 120 would reach 2021, past 1920, so x is pulled back to 1798, leaving 2 pixels at the
  // edge. The next case does the same vertically and gives 978.
  EXPECT_EQ(PlaceContextMenu({1900, 100}, {120, 60}, work), TPointT<int>(1920 - 120 - 2, 101));
  EXPECT_EQ(PlaceContextMenu({100, 1020}, {120, 60}, work), TPointT<int>(101, 1040 - 60 - 2));
  // A point left of and above the area is clamped to the same 2-pixel margin.
  EXPECT_EQ(PlaceContextMenu({-50, -50}, {120, 60}, work), TPointT<int>(2, 2));
  // The parent's right edge is 100 + 120 = 220, and the sub-menu overlaps it by one pixel at 219.
  // Its top is 4 above the given y, 150 - 4 = 146.
  EXPECT_EQ(PlaceContextSubMenu({100, 100, 120, 200}, 150, {80, 40}, work), TPointT<int>(219, 146));
  // Opening right would span 1909 to 1989, beyond 1920, so the sub-menu flips and ends one pixel
  // inside the parent's left edge, starting at 1721.
  EXPECT_EQ(PlaceContextSubMenu({1800, 100, 110, 200}, 150, {80, 40}, work), TPointT<int>(1800 - 80 + 1, 146))
      << "to the left of the parent";
  // The wanted top of 1016 plus a height of 100 passes 1040, so the sub-menu moves up to 938 while
  // x stays on the right.
  EXPECT_EQ(PlaceContextSubMenu({100, 900, 120, 140}, 1020, {80, 100}, work), TPointT<int>(219, 1040 - 2 - 100));
}

TEST_F(ContextMenuTest, UpAndDownSkipDisabledEntriesAndWrap) {
  TPtr<TContextMenuMainFrameView> frame =
      Show({Entry("A", false), Entry("B"), Entry("C"), Entry("D", false)});
  EXPECT_TRUE(Key(*frame, 93));
  EXPECT_EQ(frame->Content()->Highlighted(), 2) << "Up from nothing: the last enabled entry";
  EXPECT_TRUE(Key(*frame, 94));
  EXPECT_EQ(frame->Content()->Highlighted(), 1) << "Down from the last enabled: the first enabled";
  EXPECT_FALSE(Key(*frame, 11)) << "other keys are not taken";

  TPtr<TContextMenuMainFrameView> disabled = Show({Entry("A", false), Entry("B", false)});
  // With no enabled entry to stop at, the search has to end after one round instead of looping
  // forever.
  EXPECT_TRUE(Key(*disabled, 94));
  EXPECT_NE(disabled->Content()->Highlighted(), -1) << "the highlight lands after one pass";
  // The key still counts as handled although nothing runs.
  EXPECT_TRUE(Key(*disabled, 104));
  EXPECT_TRUE(mRuns.empty()) << "a disabled entry cannot be chosen";
}

TEST_F(ContextMenuTest, RestingOnAnEntryOpensOrClosesItsSubMenuAfter200Ms) {
  TPtr<TContextMenuMainFrameView> frame = Show({SubMenuEntry("More", {Entry("X"), Entry("Y")}), Entry("Plain")});
  MoveOver(*frame, 0);
  EXPECT_EQ(frame->Content()->Pending(), 0);
  // 150 ms is short of the 200 ms rest, so the first tick must do nothing. The next step brings
  // the total to 250 and the sub-menu opens.
  AdvanceClock(150);
  frame->Content()->OnTimerTick();
  EXPECT_EQ(frame->SubMenuWindow(), nullptr);
  AdvanceClock(100);
  frame->Content()->OnTimerTick();
  ASSERT_NE(frame->SubMenu(), nullptr);
  EXPECT_EQ(frame->SubMenu()->Content()->Entries().size(), 2u);
  EXPECT_EQ(frame->SubMenu()->ParentEntry(), 0);

  MoveOver(*frame, 1);
  // Moving to another entry starts a new rest, so closing takes its own wait and tick.
  AdvanceClock(250);
  frame->Content()->OnTimerTick();
  EXPECT_EQ(frame->SubMenuWindow(), nullptr) << "resting on a plain entry closes the sub-menu";
}

TEST_F(ContextMenuTest, EscapeInASubMenuClosesOnlyThatLevel) {
  TPtr<TContextMenuMainFrameView> frame = Show({SubMenuEntry("More", {Entry("X")}), Entry("Plain")});
  frame->Content()->SetHighlighted(0, false);
  EXPECT_TRUE(Key(*frame, 96));
  // Holds a reference to the sub-menu's frame, because the key sent to it below closes its own
  // level.
  TPtr<TContextMenuMainFrameView> sub = frame->SubMenu();
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(Key(*sub, 91));
  EXPECT_EQ(frame->SubMenuWindow(), nullptr);
  EXPECT_TRUE(mWindow->IsOpen()) << "the first level stays";
}

// A window system whose windows are fakes, and which fails to create them when told to.
class TFailingWindowSystem : public TNativeWindowSystem {
public:
  TWindowImpl* CreateWindowImpl(TWindow& owner) override {
    if (mFail) {
      throw TReadableException(TString(u"No more windows"));
    }
    return new TFakeWindowImpl(owner);
  }
  TWindowImpl* WindowImplUnderPointer() override { return nullptr; }
  bool mFail = false;
};

TEST_F(ContextMenuTest, ASubMenuWindowThatCannotBeCreatedIsReportedAndTheParentStaysOpen) {
  TFailingWindowSystem system;
  // The system is a local object installed by address. It is uninstalled right after the call
  // under test, ahead of the assertion that can leave the function early.
  InstallNativeWindowSystem(&system);
  TPtr<TContextMenuMainFrameView> frame = Show({SubMenuEntry("Sub", {Entry("x")}), Entry("B")});
  // Drains whatever was reported so far, so the single message counted below can only come from
  // the failed sub-menu.
  TakeStatusMessages();
  system.mFail = true;
  frame->OpenSubMenu(0);
  InstallNativeWindowSystem(nullptr);
  // A failed opening has to leave no trace in the parent: neither a window nor the index of an
  // open entry.
  EXPECT_EQ(frame->SubMenuWindow(), nullptr);
  EXPECT_EQ(frame->SubMenuEntry(), -1);
  EXPECT_TRUE(mWindow->IsOpen());
  const std::vector<TRecordedStatus> status = TakeStatusMessages();
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].mText, "Failed to create a context menu window: 'No more windows'.");
  EXPECT_EQ(status[0].mSeverity, 2);
}

TEST_F(ContextMenuTest, AChoiceClosesEveryLevelAndRunsInsideOneManeuver) {
  mRoot = new TContextMenuTestRoot();
  TPtr<TContextMenuMainFrameView> frame = Show({SubMenuEntry("More", {Entry("X")}), Entry("Plain")});
  // Links the window to the root, whose maneuver the choice is expected to open. Ran looks at the
  // same root through mRoot.
  mWindow->SetDocumentRoot(mRoot.Get());
  frame->OpenSubMenu(0);
  TPtr<TContextMenuMainFrameView> sub = frame->SubMenu();
  ASSERT_NE(sub, nullptr);
  sub->Content()->SetHighlighted(0, false);
  EXPECT_TRUE(Key(*sub, 104));
  EXPECT_EQ(mRuns, std::vector<std::string>{"X"});
  EXPECT_FALSE(mWindowOpenDuringRun) << "every level closed before the entry ran";
  EXPECT_TRUE(mManeuverOpenDuringRun);
  EXPECT_EQ(mRoot->mBegun, 1);
  EXPECT_FALSE(mRoot->IsManeuverOpen()) << "the forced maneuver ends with the choice";
}

TEST_F(ContextMenuTest, AnUnfocusedViewGetsTheFocusEntryFirst) {
  // Creates the preferences only if nobody has yet, and destroys them at the end just in that
  // case, so an existing instance is left alone.
  const bool ownsPrefs = !TBaseViewsPrefs::Instance();
  if (ownsPrefs) {
    TBaseViewsPrefs::CreateInstance();
  }
  // The test relies on this preference being on, so it stops here rather than failing later for an
  // unclear reason.
  ASSERT_TRUE(TBaseViewsPrefs::Instance()->mLockFocusToMiddleFrame.Value());
  TPtr<TMainFrameView> main = new TMainFrameView();
  main->SetSize(300, 300);
  TPtr<TFocusRootView> panel = new TFocusRootView();
  panel->SetSize(100, 100);
  main->InsertChild(panel.Get(), 0);
  TContextMenuEntries entries = {Entry("Copy")};
  TPtr<TContextMenu> menu = new TContextMenu(panel.Get(), TString(), entries, {10, 10}, true);
  // This refers to a list inside the menu's frame, so it may be used only until the menu is
  // released.
  const TContextMenuEntries& shown = menu->Frame()->Content()->Entries();
  // One entry was passed in and two are shown: the focus entry is put in front and Copy moves to
  // index 1.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0]->mName, TString(u"(Set Keyboard Focus Here)"));
  EXPECT_TRUE(shown[1]->mBeginsGroup) << "a separator below the focus entry";
  EXPECT_TRUE(shown[1]->mGroupTitle.IsEmpty());
  // Invoking the entry directly bypasses the menu's own choice handling, so the menu is destroyed
  // by hand below.
  shown[0]->Invoke();
  EXPECT_TRUE(panel->HasFocus());
  menu->DestroyNativeWindow();
  menu = nullptr;
  if (ownsPrefs) {
    TBaseViewsPrefs::DestroyInstance();
  }
}

}  // namespace

// A skin without the menu's arrow and check pictures: the menu opens and draws without them
// (an icon that cannot be read must not leave a half-built window behind).
TEST_F(ContextMenuTest, AMenuOpensAndDrawsWithoutTheSkinsMenuIcons) {
  for (const char* name : {"ArrowRight", "SwitchOn", "KeyAlt_Pc"}) {
    std::filesystem::remove(mResources + "Skin/Icons/" + name + ".bmp");
  }
  TPtr<TMainFrameView> main = new TMainFrameView();
  main->SetSize(300, 300);
  const TContextMenuEntries entries = {Entry("Copy"), SubMenuEntry("More", {Entry("Paste")})};
  TPtr<TContextMenu> menu = new TContextMenu(main.Get(), TString(), entries, {10, 10}, false);
  ASSERT_NE(menu->Frame(), nullptr);
  EXPECT_TRUE(menu->IsAlive());
  EXPECT_EQ(menu->Frame()->Content()->Entries().size(), 2u);
  const TPtr<TSurface> surface = Canvas(menu->Frame()->Width(), menu->Frame()->Height());
  // There is no comparison with a picture; the check is that drawing completes with the icons
  // absent.
  menu->Frame()->DrawTree(*surface);
  menu->DestroyNativeWindow();
  menu = nullptr;
}
