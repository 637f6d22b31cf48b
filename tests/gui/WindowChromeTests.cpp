/*
 * Checks the parts that a window draws for itself: the caption with its buttons, the resize border
 * and corner grip, the drag bar and the window menu. The parts are called directly or through
 * queued mouse events, and the results are read from the fake native window's stored position,
 * size and state. Resizing and moving go by the pointer's screen position, so those tests set the
 * cursor before they call the capture or drag methods. Several parts also have to behave when the
 * window is maximized, fixed in size or already destroyed.
 */
#include "gui/windows/chrome/WindowChrome.h"

#include "app/application/MenuEntry.h"
#include "app/events/ApplicationEventQueue.h"
#include "app/windows/Cursor.h"
#include "app/windows/InputEvents.h"
#include "gui/core/MainFrameView.h"
#include "gui/core/windows/ViewWindow.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/widgets/statics/StaticViews.h"
#include "tests/gui/support/DialogTestSupport.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Supplies a shown window at (100, 100) of 200 × 100, whose right edge is at 300 and bottom edge
// at 200; the expected numbers of the resize and move tests follow from these.
class WindowChromeTest : public DialogTest {
protected:
  void SetUp() override {
    DialogTest::SetUp();
    mWindow = new TWindowWithFakeNative(nullptr, TWindow::kModalDialog);
    mWindow->Native().StartShown();
    mWindow->Native().SetPosition({100, 100});
    mWindow->Native().SetSize({200, 100});
  }
  void TearDown() override {
    // A test may have closed the window through its caption already, so this call also has to work
    // when the native window is gone.
    mWindow->DestroyNativeWindow();
    mWindow = nullptr;
    DialogTest::TearDown();
  }

  TPtr<TWindowWithFakeNative> mWindow;
};

TEST_F(WindowChromeTest, CaptionPlacesItsButtonsRightToLeftAndTheTitleInTheRest) {
  struct TCase {
    // Bits that choose the buttons: 1 has close alone, 3 adds maximize, and 7 adds minimize as
    // well.
    int mFlags;
    int mWidth;
    // The close button is 22 wide when it stands alone and 36 when others stand beside it.
    int mCloseWidth;
    int mCloseX;
    int mMaximizeX;  // -1: no button
    int mMinimizeX;
    // The title starts at 4 and stops 2 before the leftmost button. With flags 7 and width 200,
    // close sits at 200 - 36 - 2 = 162, maximize at 142 and minimize at 122, which leaves 122 - 6
    // = 116. At width 80 minimize sits at 2, so nothing is left and the title hides.
    int mTitleWidth;  // 0: title and drag bar hidden
  };
  const TCase cases[] = {
      {1, 200, 22, 176, -1, -1, 170}, {3, 200, 36, 162, 142, -1, 136}, {7, 200, 36, 162, 142, 122, 116},
      {7, 90, 36, 52, 32, 12, 6},     {7, 80, 36, 42, 22, 2, 0},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << test.mFlags << ", width " << test.mWidth);
    TPtr<TWindowCaption> caption = new TWindowCaption(mWindow.Get(), test.mFlags);
    // The size is set after construction, and the positions checked below follow from it.
    caption->SetSize(test.mWidth, 22);
    ASSERT_NE(caption->CloseButton(), nullptr);
    EXPECT_EQ(caption->CloseButton()->Size(), TPointT<int>(test.mCloseWidth, 18));
    EXPECT_EQ(caption->CloseButton()->Position(), TPointT<int>(test.mCloseX, 2));
    EXPECT_EQ(caption->MaximizeButton() != nullptr, test.mMaximizeX != -1);
    if (caption->MaximizeButton()) {
      EXPECT_EQ(caption->MaximizeButton()->Position().mX, test.mMaximizeX);
    }
    EXPECT_EQ(caption->MinimizeButton() != nullptr, test.mMinimizeX != -1);
    if (caption->MinimizeButton()) {
      EXPECT_EQ(caption->MinimizeButton()->Position().mX, test.mMinimizeX);
    }
    EXPECT_EQ(caption->Title()->IsVisible(), test.mTitleWidth > 0);
    EXPECT_EQ(caption->DragBar()->IsVisible(), test.mTitleWidth > 0);
    if (test.mTitleWidth > 0) {
      EXPECT_EQ(caption->Title()->Position(), TPointT<int>(4, 0));
      EXPECT_EQ(caption->Title()->Size(), TPointT<int>(test.mTitleWidth, 22));
      EXPECT_EQ(caption->DragBar()->Size(), TPointT<int>(test.mTitleWidth, 22));
    }
    EXPECT_EQ(caption->Background()->Size(), TPointT<int>(test.mWidth, 22));
  }
}

TEST_F(WindowChromeTest, CaptionFollowsTheWindowsTitleDocumentAndFocus) {
  TPtr<TWindowCaption> caption = new TWindowCaption(mWindow.Get(), 1);
  mWindow->SetTitle(TString(u"Sample Editor"));
  EXPECT_EQ(caption->Title()->Text(), TString(u"Sample Editor"));
  // Only the file name of the path is shown, ahead of the title. With an empty title the separator
  // goes too, so no stray dash remains.
  mWindow->SetSubtitle(TString(u"/home/user/Songs/Loop.xkvs"));
  EXPECT_EQ(caption->Title()->Text(), TString(u"Loop.xkvs - Sample Editor"));
  mWindow->SetTitle(TString());
  EXPECT_EQ(caption->Title()->Text(), TString(u"Loop.xkvs"));

  // Showing the window with the focus and hiding it are enough to switch the caption's styles; the
  // test does not tell the caption itself.
  mWindow->Native().Show(false, true);
  EXPECT_EQ(caption->Background()->Style(), 16) << "the window holds the focus";
  EXPECT_EQ(caption->Title()->ColourStyle(), 2);
  mWindow->Native().Hide();
  EXPECT_EQ(caption->Background()->Style(), 19);
  EXPECT_EQ(caption->Title()->ColourStyle(), 3);
}

TEST_F(WindowChromeTest, CaptionButtonsActOnTheWindowAndNothingOnceItIsGone) {
  TPtr<TWindowCaption> caption = new TWindowCaption(mWindow.Get(), 3);
  caption->SetSize(200, 22);
  mWindow->Native().SetResizable(true);
  // The same button maximizes and restores, depending on the window's state at the click.
  caption->MaximizeButton()->mLeftClickAction();
  EXPECT_TRUE(mWindow->Native().IsMaximized());
  caption->MaximizeButton()->mLeftClickAction();
  EXPECT_FALSE(mWindow->Native().IsMaximized()) << "restored";
  caption->CloseButton()->mLeftClickAction();
  EXPECT_FALSE(mWindow->HasNativeWindow());

  // This caption outlives its window. Once the window is destroyed and the queue pumped, layout
  // and all three button actions must do nothing harmful, and the title reads as empty.
  TPtr<TWindowCaption> orphan;
  {
    TPtr<TWindowWithFakeNative> gone = new TWindowWithFakeNative(nullptr, TWindow::kModalDialog);
    orphan = new TWindowCaption(gone.Get(), 7);
    gone->DestroyNativeWindow();
  }
  PumpRole(kThreadRoleGui);
  orphan->SetSize(200, 22);
  orphan->CloseButton()->mLeftClickAction();
  orphan->MaximizeButton()->mLeftClickAction();
  orphan->MinimizeButton()->mLeftClickAction();
  EXPECT_EQ(orphan->TitleText(), TString());
}

TEST_F(WindowChromeTest, ResizeZonesFollowTheTableWithCornersOfHalfTheSideUpToTwenty) {
  struct TCase {
    // Zones run clockwise from the top edge: 0 top, 1 top right, 2 right, 3 bottom right, 4
    // bottom, 5 bottom left, 6 left, 7 top left, and -1 for no zone. A corner's length is half the
    // side but at most 20, so a side of 30 gives 15, and sides of 200 and 100 both give 20.
    int mX, mY, mWidth, mHeight, mZone;
  };
  const TCase cases[] = {
      // A 30 × 30 border: corner lengths 15 both ways.
      {0, 0, 30, 30, 7},
      {14, 0, 30, 30, 7},
      {15, 0, 30, 30, 1},
      {29, 14, 30, 30, 1},
      {29, 15, 30, 30, 3},
      {0, 14, 30, 30, 7},
      {0, 15, 30, 30, 5},
      {14, 29, 30, 30, 5},
      {15, 29, 30, 30, 3},
      {10, 10, 30, 30, -1},
      {-1, 0, 30, 30, -1},
      {30, 0, 30, 30, -1},
      {0, 30, 30, 30, -1},
      // A 200 × 100 border: corners of 20.
      {100, 0, 200, 100, 0},
      {100, 99, 200, 100, 4},
      {0, 50, 200, 100, 6},
      {199, 50, 200, 100, 2},
      {185, 85, 200, 100, 3},
      {179, 85, 200, 100, -1},
      {20, 2, 200, 100, 0},
      {19, 2, 200, 100, 7},
      {2, 80, 200, 100, 5},
      {2, 79, 200, 100, 6},
      {197, 19, 200, 100, 1},
      {100, 50, 200, 100, -1},
  };
  // The bottom-right corner reaches further inwards than the top-left one: (185, 85) lies 15
  // pixels from both far edges and still gives 3, while (10, 10) in the small border gives -1. At
  // x = 179 the point is just outside the 20 pixels of the corner and gives -1 as well.
  for (const TCase& test : cases) {
    EXPECT_EQ(TWindowResizeBorder::ZoneAt(test.mX, test.mY, test.mWidth, test.mHeight), test.mZone)
        << test.mX << "," << test.mY << " in " << test.mWidth << " x " << test.mHeight;
  }
  // The list repeats after four entries because opposite zones share a cursor, for example 3 and 7
  // with 22.
  const int cursors[] = {20, 23, 21, 22, 20, 23, 21, 22};
  for (int zone = 0; zone < 8; ++zone) {
    EXPECT_EQ(TWindowResizeBorder::ZoneCursor(zone), cursors[zone]) << zone;
  }
  // No zone means no cursor of its own, and -1 is passed on as it is.
  EXPECT_EQ(TWindowResizeBorder::ZoneCursor(-1), -1);
}

TEST_F(WindowChromeTest, BorderLetsTheInnerAreaThroughAndHasNoZonesUnlessResizable) {
  TPtr<TMainFrameView> frame = new TMainFrameView();
  frame->SetSize(200, 100);
  TPtr<TWindowResizeBorder> border = new TWindowResizeBorder(mWindow.Get());
  border->SetSize(200, 100);
  frame->InsertChild(border.Get(), 0);
  EXPECT_FALSE(border->ContainsPoint(0, 50)) << "not resizable";
  mWindow->Native().SetResizable(true);
  EXPECT_TRUE(border->ContainsPoint(0, 50));
  // The border spans the whole frame, so it must disown its middle, or it would take the mouse
  // from the views beneath it.
  EXPECT_FALSE(border->ContainsPoint(100, 50)) << "the inner area";
  mWindow->Native().SetMaximized(true);
  EXPECT_FALSE(border->ContainsPoint(0, 50)) << "maximized";
}

TEST_F(WindowChromeTest, ResizingFromTheLeftPastTheMinimumKeepsTheRightEdge) {
  mWindow->Native().SetResizable(true);
  mWindow->Native().SetMinimumSize({150, 50});
  TPtr<TWindowResizeBorder> border = new TWindowResizeBorder(mWindow.Get());
  border->SetSize(200, 100);
  // The window starts at x = 100, so the pointer holds the left edge with an offset of 1.
  TCursor::SetScreenPosition({101, 150});
  ASSERT_TRUE(border->WantsMouseCapture(1, 50, kMouseLeftHeld));
  border->OnCaptureStarted(1, 50, kMouseLeftHeld);
  EXPECT_EQ(border->DragZone(), 6);
  TCursor::SetScreenPosition({81, 150});
  // The local point stays (1, 50) in each call while the screen position changes. The drag must be
  // computed from the screen, because the window moves under the pointer.
  border->OnMouseDrag(1, 50, kMouseLeftHeld);
  EXPECT_EQ(mWindow->Native().StoredPosition(), TPointT<int>(80, 100));
  EXPECT_EQ(mWindow->Native().StoredSize(), TPointT<int>(220, 100)) << "the left edge follows the pointer";
  // The pointer asks for a left edge at 299 and so a width of 1. The width stops at 150, and the
  // left edge is worked back from the right one: 300 - 150 = 150.
  TCursor::SetScreenPosition({300, 150});
  border->OnMouseDrag(1, 50, kMouseLeftHeld);
  EXPECT_EQ(mWindow->Native().StoredSize(), TPointT<int>(150, 100)) << "the minimum width";
  EXPECT_EQ(mWindow->Native().StoredPosition(), TPointT<int>(150, 100)) << "the right edge stays at 300";

  // The bottom-right corner from a point 2 inside it: both edges follow with that offset.
  TCursor::SetScreenPosition({298, 198});
  border->OnCaptureStarted(198, 98, kMouseLeftHeld);
  EXPECT_EQ(border->DragZone(), 3);
  // The window now ends at (300, 200). The pointer at (348, 248) plus the offset of 2 puts the
  // corner at (350, 250), which from (150, 100) gives 200 × 150.
  TCursor::SetScreenPosition({348, 248});
  border->OnMouseDrag(198, 98, kMouseLeftHeld);
  EXPECT_EQ(mWindow->Native().StoredPosition(), TPointT<int>(150, 100));
  EXPECT_EQ(mWindow->Native().StoredSize(), TPointT<int>(200, 150));
}

TEST_F(WindowChromeTest, CornerGripResizesFromTheBottomRightAtLeastToTheMinimum) {
  mWindow->Native().SetMinimumSize({120, 80});
  TPtr<TWindowResizeCorner> corner = new TWindowResizeCorner(mWindow.Get());
  // The same cursor as the border's bottom-right zone.
  EXPECT_EQ(corner->Cursor(), 22);
  EXPECT_FALSE(corner->WantsMouseCapture(0, 0, kMouseLeftHeld)) << "not resizable";
  mWindow->Native().SetResizable(true);
  EXPECT_TRUE(corner->WantsMouseCapture(0, 0, kMouseLeftHeld));
  corner->SetEnabled(false);
  EXPECT_FALSE(corner->WantsMouseCapture(0, 0, kMouseLeftHeld));
  corner->SetEnabled(true);
  TCursor::SetScreenPosition({295, 195});
  corner->OnCaptureStarted(0, 0, kMouseLeftHeld);
  // The pointer has moved by (50, 20) since the grab, so 200 × 100 becomes 250 × 120.
  TCursor::SetScreenPosition({345, 215});
  corner->OnMouseDrag(0, 0, kMouseLeftHeld);
  EXPECT_EQ(mWindow->Native().StoredSize(), TPointT<int>(250, 120));
  // The pointer would leave a size of 55 × 55, which is raised to the minimum in both directions.
  TCursor::SetScreenPosition({150, 150});
  corner->OnMouseDrag(0, 0, kMouseLeftHeld);
  EXPECT_EQ(mWindow->Native().StoredSize(), TPointT<int>(120, 80));
  EXPECT_EQ(mWindow->Native().StoredPosition(), TPointT<int>(100, 100)) << "the window does not move";
}

TEST_F(WindowChromeTest, DragBarMovesTheWindowAndDoubleClickMaximisesOnlyResizableOnes) {
  TPtr<TWindowDragBar> bar = new TWindowDragBar(mWindow.Get());
  bar->SetSize(100, 22);
  EXPECT_FALSE(bar->WantsMouseCapture(5, 5, kMouseRightHeld)) << "not with the right button";
  ASSERT_TRUE(bar->WantsMouseCapture(5, 5, kMouseLeftHeld));
  // The grab point is (10, 5) inside the window and is kept while moving: the pointer at (150,
  // 300) puts the window at (140, 295).
  TCursor::SetScreenPosition({110, 105});
  bar->OnCaptureStarted(10, 5, kMouseLeftHeld);
  TCursor::SetScreenPosition({150, 300});
  EXPECT_TRUE(bar->OnMouseDrag(50, 200, kMouseLeftHeld));
  EXPECT_EQ(mWindow->Native().StoredPosition(), TPointT<int>(140, 295));

  EXPECT_FALSE(bar->OnLeftDoubleClick(10, 5, 0)) << "a fixed-size window";
  EXPECT_FALSE(mWindow->Native().IsMaximized());
  mWindow->Native().SetResizable(true);
  EXPECT_TRUE(bar->OnLeftDoubleClick(10, 5, 0));
  EXPECT_TRUE(mWindow->Native().IsMaximized());
  // The grab from above is still in force, so without the check for the maximized state this drag
  // would move the window to (390, 395).
  TCursor::SetScreenPosition({400, 400});
  bar->OnMouseDrag(50, 200, kMouseLeftHeld);
  EXPECT_EQ(mWindow->Native().StoredPosition(), TPointT<int>(140, 295)) << "a maximized window stays";
  EXPECT_TRUE(bar->OnLeftDoubleClick(10, 5, 0));
  EXPECT_FALSE(mWindow->Native().IsMaximized()) << "restored";

  bar->OnMouseEnter(10, 5, 0);
  EXPECT_EQ(bar->Cursor(), 15);
  // With a system caption the bar gives up its cursor and ignores the double click, although the
  // window is still resizable. The cursor is read after another OnMouseEnter, which picks it anew.
  mWindow->Native().SetSystemCaption(true);
  bar->OnMouseEnter(10, 5, 0);
  EXPECT_EQ(bar->Cursor(), 0) << "the window manager moves it";
  EXPECT_FALSE(bar->OnLeftDoubleClick(10, 5, 0));
}

// A caption at (1, 1) of a shown view window at (100, 100) whose icon is shown.
class WindowMenuTest : public DialogTest {
protected:
  void SetUp() override {
    DialogTest::SetUp();
    // The six icon files are written before any window or caption exists, so whatever loads them
    // later finds them.
    for (const char* name : {"ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "SwitchOn", "KeyAlt_Pc"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 7, 7, [](int x, int y) { return x == y ? 255 : 0; });
    }
    mWindow = new TViewWindow(nullptr, TWindow::kDialog);
    TPtr<TMainFrameView> frame = new TMainFrameView();
    mWindow->SetMainFrameView(frame.Get());
    Native(*mWindow).StartShown();
    Native(*mWindow).SetResizable(true);
    Native(*mWindow).SetPositionAndSize({100, 100}, {300, 200});
    frame->SetSize(300, 200);
    mCaption = new TWindowCaption(mWindow.Get(), 7);
    frame->InsertChild(mCaption.Get(), 0);
    mCaption->SetPosition(1, 1);
    // The icon is made visible before SetSize, so that the layout done for the new size takes it
    // into account.
    mCaption->Icon()->SetVisible(true);
    mCaption->SetSize(298, 22);
  }
  void TearDown() override {
    // The menu is a child of the caption's window and is closed before it. The window itself may
    // already be gone, since one test closes it through the menu.
    if (TContextMenu* menu = mCaption->WindowMenu()) {
      menu->DestroyNativeWindow();
    }
    mCaption = nullptr;
    if (mWindow->HasNativeWindow()) {
      mWindow->SetMainFrameView(nullptr);
      mWindow->DestroyNativeWindow();
    }
    mWindow = nullptr;
    DialogTest::TearDown();
  }

  // Clicks the icon; the menu's entries as "name" or "name (disabled)", a "-" before a separator.
  std::vector<std::string> OpenMenu() {
    mCaption->Icon()->mLeftReleaseAction();
    std::vector<std::string> shown;
    TContextMenu* menu = mCaption->WindowMenu();
    // An empty list stands for "no menu opened", which is what a click must give once the window
    // is destroyed.
    if (!menu || !menu->Frame()) {
      return shown;
    }
    for (const TPtr<TMenuEntry>& entry : menu->Frame()->Content()->Entries()) {
      if (entry->mBeginsGroup) {
        shown.push_back(entry->mGroupTitle.IsEmpty() ? "-" : "-" + entry->mGroupTitle.ToStdString());
      }
      shown.push_back(entry->mName.ToStdString() + (entry->IsEnabled() ? "" : " (disabled)"));
    }
    return shown;
  }
  // Chooses an entry of the open menu by its name.
  void Choose(const char* name) {
    TContextMenu* menu = mCaption->WindowMenu();
    // A failed assertion here leaves only this helper; the calling test runs on.
    ASSERT_NE(menu, nullptr);
    const TContextMenuEntries& entries = menu->Frame()->Content()->Entries();
    for (size_t index = 0; index < entries.size(); ++index) {
      if (entries[index]->mName == TString(name)) {
        menu->Frame()->Choose(int(index));
        // Returns at once, because a choice closes the menu that owns the entries being walked.
        return;
      }
    }
    FAIL() << "no entry " << name;
  }

  TPtr<TViewWindow> mWindow;
  TPtr<TWindowCaption> mCaption;
};

TEST_F(WindowMenuTest, TheIconOpensTheWindowMenuAtItsBottomLeftCorner) {
  const std::vector<std::string> expected = {"Restore (disabled)", "Minimize", "Maximize", "-", "Close"};
  EXPECT_EQ(OpenMenu(), expected);
  TContextMenu* menu = mCaption->WindowMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->Parent(), mWindow.Get()) << "the menu belongs to the caption's window";
  EXPECT_TRUE(menu->IsVisible());
  // The icon sits at (4, 2) of the caption at (1, 1): its bottom-left corner is window point
  // (5, 19), screen (105, 119); the menu's corner lies one pixel off it.
  EXPECT_EQ(Native(*menu).StoredPosition(), TPointT<int>(106, 120));

  // Keeps the first menu alive after it is replaced. The new menu then cannot reuse its address,
  // and IsOpen can still be asked of it.
  const TPtr<TContextMenu> first = menu;
  OpenMenu();
  EXPECT_NE(mCaption->WindowMenu(), first.Get());
  EXPECT_FALSE(first->IsOpen()) << "a second click replaces the open menu";
}

TEST_F(WindowMenuTest, AClickOnTheIconThroughTheWindowLeavesTheMenuOpen) {
  // Sends through the event queue, so the click takes the window's full mouse path, unlike
  // OpenMenu, which runs the icon's action directly.
  const auto send = [this](int type) {
    // The icon's middle: caption (1, 1) plus icon (4, 2) plus (8, 8).
    TPtr<TMouseEvent> event = new TMouseEvent(type, {13, 11}, false, mWindow.Get());
    TApplicationEventQueue::Instance()->SendEvent(event.Get());
    TApplicationEventQueue::Instance()->FlushEvents();
  };
  send(kMouseLeftDown);
  EXPECT_EQ(mCaption->WindowMenu(), nullptr) << "the press opens nothing yet";
  send(kMouseLeftUp);
  // The release that opens the menu must not count as a click outside it, or the menu would close
  // at once.
  ASSERT_NE(mCaption->WindowMenu(), nullptr);
  EXPECT_TRUE(mCaption->WindowMenu()->IsOpen());
  // A second click on the caption's window closes the open menu.
  send(kMouseLeftDown);
  send(kMouseLeftUp);
  // Passes both when the caption has dropped its menu and when it still holds a closed one.
  EXPECT_FALSE(mCaption->WindowMenu() && mCaption->WindowMenu()->IsOpen());
}

TEST_F(WindowMenuTest, EntriesActOnTheWindowAndFollowItsMaximizedState) {
  OpenMenu();
  Choose("Maximize");
  EXPECT_TRUE(Native(*mWindow).IsMaximized());
  EXPECT_FALSE(mCaption->WindowMenu() && mCaption->WindowMenu()->IsOpen()) << "a choice closes the menu";
  const std::vector<std::string> maximized = {"Restore", "Minimize", "Maximize (disabled)", "-", "Close"};
  // The entries are built from the window's state at the time of opening: Restore and Maximize
  // have swapped which one is disabled.
  EXPECT_EQ(OpenMenu(), maximized);
  Choose("Restore");
  EXPECT_FALSE(Native(*mWindow).IsMaximized());

  OpenMenu();
  Choose("Minimize");
  EXPECT_FALSE(mWindow->IsVisible()) << "a window that is not the main window hides";
  // Minimizing has hidden the window, so it is shown again before the menu is used once more.
  Native(*mWindow).Show(false, true);

  OpenMenu();
  Choose("Close");
  EXPECT_FALSE(mWindow->HasNativeWindow());
  EXPECT_TRUE(OpenMenu().empty()) << "no menu once the window is gone";
}

}  // namespace
