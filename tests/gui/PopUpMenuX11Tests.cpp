// The pop-up menu's list window on a real X server (an Xvfb of the test's own, 1024 × 768, no
// window manager): where it opens, how long it gets, and that a click elsewhere closes it.

// Before the X11 headers, whose macros (None) clash with its names.
#include "tests/gui/support/X11ToolkitTestSupport.h"

#include "app/graphics/port/ScreenGeometry.h"
#include "app/windows/WindowImpl.h"
#include "document/ObservableValue.h"
#include "gui/widgets/menus/PopUpMenu.h"

#include <X11/extensions/XTest.h>

#include <string>
#include <vector>

namespace {

class PopUpMenuX11Test : public X11ToolkitTest {
protected:
  PopUpMenuX11Test() {
    mScreen = {0, 0, 1024, 768};
    mServerScreen = "1024x768x24";
    // The arrow icons come from the shipped resources.
    mWithResources = true;
  }
  void ReleaseWindows() override {
    if (mMenu) {
      mMenu->CloseList();
    }
    mMenu = nullptr;
  }

  // A main window at the screen position with a menu of the entries at (10, 10) in it.
  void OpenWindowWithMenu(const TPointT<int>& position, int entries) {
    mWindow = new TViewWindow(nullptr, TWindow::kMainWindow);
    ASSERT_TRUE(mWindow->HasNativeWindow());
    mFrame = new TMainFrameView();
    mWindow->SetMainFrameView(mFrame.Get());
    mWindow->NativeWindow()->SetPositionAndSize(position, {300, 60});
    mWindow->Show(false, false);
    Pump();
    mBackground = AddView(*mFrame, {0, 0, 300, 60});
    mMenu = new TPopUpMenu(&mValue);
    std::vector<TString> items;
    for (int i = 0; i < entries; ++i) {
      items.push_back(TString(("E" + std::to_string(i)).c_str()));
    }
    mMenu->SetItems(items);
    mMenu->SetPosition(10, 10);
    mFrame->InsertChild(mMenu.Get(), mFrame->ChildCount());
  }
  // The list window's client rectangle on the screen.
  TRectT<int> ListRectOnScreen() {
    auto* native = dynamic_cast<TX11Window*>(mMenu->ListWindow()->NativeWindow());
    if (!native) {
      return {};
    }
    XWindowAttributes attributes{};
    XGetWindowAttributes(mDisplay, native->XWindow(), &attributes);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(mDisplay, native->XWindow(), DefaultRootWindow(mDisplay), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
  }
  TPointT<int> MenuOnScreen() { return mWindow->WindowToScreen(mMenu->AbsolutePosition()); }

  TPtr<TMainFrameView> mFrame;
  TPtr<TRecordingView> mBackground;
  TPtr<TPopUpMenu> mMenu;
  TObservableBaseType<int> mValue{0};
};

TEST_F(PopUpMenuX11Test, NearTheBottomTheListOpensUpwardsEndingAtTheMenusTop) {
  OpenWindowWithMenu({100, 650}, 3);
  mMenu->Open();
  Pump();
  ASSERT_TRUE(mMenu->IsListOpen());
  const TPointT<int> menu = MenuOnScreen();
  const TRectT<int> list = ListRectOnScreen();
  EXPECT_EQ(list.mX, menu.mX);
  EXPECT_EQ(list.mY + list.mHeight, menu.mY) << "the list ends at the menu's top";
  EXPECT_EQ(list.mHeight, 3 * 16);
  EXPECT_EQ(list.mWidth, 60 - 2);
}

TEST_F(PopUpMenuX11Test, ALongListIsCutToWholeRowsAndMadeRoomForItsScrollBar) {
  OpenWindowWithMenu({100, 20}, 100);
  mMenu->Open();
  Pump();
  ASSERT_TRUE(mMenu->IsListOpen());
  const TPointT<int> menu = MenuOnScreen();
  const TRectT<int> list = ListRectOnScreen();
  EXPECT_EQ(list.mY, menu.mY + 18) << "below the menu";
  EXPECT_EQ(list.mHeight % 16, 0);
  // The work area leaves out the fake screen's 40-pixel panel at the bottom.
  const TRectT<int> work = GetScreenWorkArea(menu);
  ASSERT_EQ(work.mY + work.mHeight, 728);
  EXPECT_EQ(list.mHeight, ((728 - (menu.mY + 18)) / 16 - 1) * 16);
  EXPECT_EQ(list.mWidth, 60 + 16 - 2);
}

TEST_F(PopUpMenuX11Test, AClickOutsideClosesTheListAndReachesNoView) {
  OpenWindowWithMenu({100, 20}, 3);
  mMenu->Open();
  Pump();
  ASSERT_TRUE(mMenu->IsListOpen());
  mBackground->Take();
  // Inside the main window, right of the list.
  XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), 100 + 250, 20 + 40, 0);
  Pump();
  XTestFakeButtonEvent(mDisplay, 1, True, 0);
  Pump();
  XTestFakeButtonEvent(mDisplay, 1, False, 0);
  Pump();
  EXPECT_FALSE(mMenu->IsListOpen());
  for (const std::string& event : mBackground->Take()) {
    EXPECT_NE(event.rfind("down", 0), 0u) << event;
  }
  EXPECT_EQ(mValue.Value(), 0);
}

}  // namespace
