// Context menu windows on a real X server (an Xvfb of the test's own, 1024 × 768 with a 40-px
// panel at the bottom, no window manager): where a menu opens near the screen's edges and on
// which side its sub-menu opens.

// Before the X11 headers, whose macros (None) clash with its names.
#include "tests/gui/support/X11ToolkitTestSupport.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/port/ScreenGeometry.h"
#include "app/windows/WindowImpl.h"
#include "gui/widgets/menus/ContextMenu.h"

#include <string>
#include <vector>

namespace {

class ContextMenuX11Test : public X11ToolkitTest {
protected:
  ContextMenuX11Test() {
    mScreen = {0, 0, 1024, 768};
    mServerScreen = "1024x768x24";
    // The arrow and check icons come from the shipped resources.
    mWithResources = true;
  }
  void ReleaseWindows() override {
    if (mMenu) {
      if (TContextMenuMainFrameView* frame = mMenu->Frame()) {
        frame->Close();
      }
    }
    mMenu = nullptr;
  }

  static TPtr<TMenuEntry> Entry(const char* name) {
    TPtr<TMenuEntry> entry = new TMenuEntry([] {});
    entry->mName = TString(name);
    return entry;
  }
  // A main window filling the top left of the screen with a view over all of it.
  void OpenWindow() {
    mWindow = new TViewWindow(nullptr, TWindow::kMainWindow);
    ASSERT_TRUE(mWindow->HasNativeWindow());
    mFrame = new TMainFrameView();
    mWindow->SetMainFrameView(mFrame.Get());
    mWindow->NativeWindow()->SetPositionAndSize({0, 0}, {1024, 700});
    mWindow->Show(false, false);
    Pump();
    mView = AddView(*mFrame, {0, 0, 1024, 700});
  }
  // Opens a menu at the screen point: "Open" (with two sub-entries), "Two", "Three".
  void OpenMenuAt(const TPointT<int>& screen) {
    TPtr<TMenuEntry> sub = new TMenuEntry(TContextMenuEntries{Entry("Sub one"), Entry("Sub two")});
    sub->mName = TString(u"Open");
    const TPointT<int> inWindow = mWindow->ScreenToWindow(screen);
    mMenu = new TContextMenu(mView.Get(), TString(), {sub, Entry("Two"), Entry("Three")}, inWindow, false);
    Pump();
  }
  // A view window's client rectangle on the screen.
  TRectT<int> RectOnScreen(TViewWindow* window) {
    auto* native = window ? dynamic_cast<TX11Window*>(window->NativeWindow()) : nullptr;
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

  TPtr<TMainFrameView> mFrame;
  TPtr<TRecordingView> mView;
  TPtr<TContextMenu> mMenu;
};

TEST_F(ContextMenuX11Test, AMenuOpensOnePixelOffTheClick) {
  OpenWindow();
  OpenMenuAt({200, 150});
  const TRectT<int> menu = RectOnScreen(mMenu.Get());
  ASSERT_GT(menu.mWidth, 0);
  EXPECT_EQ(menu.mX, 201);
  EXPECT_EQ(menu.mY, 151);
}

TEST_F(ContextMenuX11Test, NearTheRightAndBottomEdgesTheMenuMovesInsideWithATwoPixelMargin) {
  OpenWindow();
  OpenMenuAt({1015, 690});
  const TRectT<int> menu = RectOnScreen(mMenu.Get());
  ASSERT_GT(menu.mWidth, 0);
  const TRectT<int> work = GetScreenWorkArea({1015, 690});
  ASSERT_EQ(work.mY + work.mHeight, 728);
  EXPECT_EQ(menu.mX + menu.mWidth, 1024 - 2);
  EXPECT_EQ(menu.mY + menu.mHeight, 728 - 2);
}

TEST_F(ContextMenuX11Test, ASubMenuOpensToTheRightAndNearTheRightEdgeToTheLeft) {
  OpenWindow();
  OpenMenuAt({100, 100});
  TContextMenuMainFrameView* frame = mMenu->Frame();
  ASSERT_NE(frame, nullptr);
  frame->OpenSubMenu(0);
  Pump();
  TRectT<int> parent = RectOnScreen(mMenu.Get());
  TRectT<int> sub = RectOnScreen(frame->SubMenuWindow());
  ASSERT_GT(sub.mWidth, 0);
  EXPECT_EQ(sub.mX, parent.mX + parent.mWidth - 1) << "to the right, overlapping the parent's border";
  frame->Close();
  mMenu = nullptr;
  Pump();

  OpenMenuAt({1015, 100});
  frame = mMenu->Frame();
  ASSERT_NE(frame, nullptr);
  frame->OpenSubMenu(0);
  Pump();
  parent = RectOnScreen(mMenu.Get());
  sub = RectOnScreen(frame->SubMenuWindow());
  ASSERT_GT(sub.mWidth, 0);
  EXPECT_EQ(parent.mX + parent.mWidth, 1024 - 2);
  EXPECT_EQ(sub.mX + sub.mWidth, parent.mX + 1) << "to the left of the parent";
  EXPECT_GE(sub.mX, 0);
}

}  // namespace
