// Dialogs over X11 native windows in an Xvfb of the test's own (no window manager): the
// server's geometry of the own chrome, keys typed through XTest, and stored placement.

// Before the X11 headers, whose macros (None) clash with its names.
#include "tests/gui/support/X11ToolkitTestSupport.h"

#include "app/events/ApplicationEventQueue.h"
#include "gui/windows/Dialog.h"
#include "gui/windows/chrome/WindowChrome.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

class DialogX11Test : public X11ToolkitTest {
protected:
  void ReleaseWindows() override {
    if (mDialog) {
      mDialog->DestroyNativeWindow();
    }
    mDialog = nullptr;
  }
  void Type(KeySym keysym, bool press, bool release) {
    const KeyCode code = XKeysymToKeycode(mDisplay, keysym);
    if (press) {
      XTestFakeKeyEvent(mDisplay, code, True, 0);
    }
    if (release) {
      XTestFakeKeyEvent(mDisplay, code, False, 0);
    }
    Deliver();
  }
  // The keyboard reader reads what the server sent and the window gets the keys.
  void Deliver() {
    Pump();
    TWinKeyboardHandler::Instance()->Poll();
    TApplicationEventQueue::Instance()->FlushEvents();
  }
  Window XWindowOf(TWindow& window) const {
    return static_cast<TX11Window&>(*window.NativeWindow()).XWindow();
  }
  // The window's position on the root and its size, as the server has them.
  TRectT<int> ServerGeometry(TWindow& window) const {
    Window root = 0;
    Window child = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    XGetGeometry(mDisplay, XWindowOf(window), &root, &x, &y, &width, &height, &border, &depth);
    XTranslateCoordinates(mDisplay, XWindowOf(window), root, 0, 0, &x, &y, &child);
    return {x, y, int(width), int(height)};
  }
  TDialog& MakeDialog(bool resizable) {
    mDialog = new TDialog(nullptr, TWindow::kModalDialog, TWindowCaption::kCloseButton, true);
    mDialog->NativeWindow()->SetResizable(resizable);
    return *mDialog;
  }
  // Shown for the content, with the keyboard focus.
  void Open(TDialog& dialog, const TPointT<int>& content) {
    dialog.ShowCentered(dialog.Frame()->LayoutForContent(TString(u"Go"), content), false);
    Pump();
    XSetInputFocus(mDisplay, XWindowOf(dialog), RevertToParent, CurrentTime);
    Deliver();  // binds the reader to the focused window
  }

  TPtr<TDialog> mDialog;
};

TEST_F(DialogX11Test, TheServerWindowIsTheContentWithOutlineOrBorderAndCaption) {
  struct TCase {
    bool mResizable;
    TPointT<int> mSize;
    TPointT<int> mContent;
  };
  const TCase cases[] = {{false, {102, 74}, {1, 23}}, {true, {106, 78}, {3, 25}}};
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mResizable ? "resizable" : "fixed size");
    TDialog& dialog = MakeDialog(test.mResizable);
    Open(dialog, {100, 50});
    const TRectT<int> geometry = ServerGeometry(dialog);
    EXPECT_EQ(TPointT<int>(geometry.mWidth, geometry.mHeight), test.mSize);
    EXPECT_EQ(dialog.Frame()->Size(), test.mSize);
    EXPECT_EQ(dialog.Frame()->Background()->Position(), test.mContent);
    EXPECT_EQ(dialog.Frame()->Background()->Size(), TPointT<int>(100, 50));
    dialog.DestroyNativeWindow();
    Pump();
  }
}

TEST_F(DialogX11Test, EscapeClosesOnceOnThePressAndControlReturnActsAsReturn) {
  TDialog& dialog = MakeDialog(false);
  int escapes = 0;
  int defaults = 0;
  dialog.mEscapeAction = [&] {
    ++escapes;
    dialog.RequestClose();
  };
  dialog.mDefaultAction = [&] { ++defaults; };
  Open(dialog, {100, 50});
  ASSERT_TRUE(dialog.HasKeyboardFocus());
  Type(XK_Control_L, true, false);
  Type(XK_Return, true, true);
  Type(XK_Control_L, false, true);
  EXPECT_EQ(defaults, 1);
  Type(XK_Escape, true, false);
  EXPECT_EQ(escapes, 1);
  EXPECT_FALSE(dialog.HasNativeWindow());
  Type(XK_Escape, false, true);
  EXPECT_EQ(escapes, 1) << "the release runs nothing";
}

TEST_F(DialogX11Test, AStoredPositionOffTheScreensOpensCentredAndNotMaximized) {
  TObservableBaseType<TPointT<int>> position;
  TObservableBaseType<TPointT<int>> size;
  TObservableBaseType<bool> maximized;
  position.SetValue({5000, 4000});
  size.SetValue({160, 90});
  maximized.SetValue(true);
  TDialog& dialog = MakeDialog(false);
  dialog.BindWindowMetrics({160, 90}, &position, &size, &maximized);
  Pump();
  EXPECT_EQ(position.Value(), TPointT<int>(-1, -1));
  EXPECT_FALSE(maximized.Value());
  const TRectT<int> geometry = ServerGeometry(dialog);
  EXPECT_EQ(TPointT<int>(geometry.mWidth, geometry.mHeight), TPointT<int>(160, 90));
  EXPECT_GT(geometry.mX, 0);
  EXPECT_LT(geometry.mX + geometry.mWidth, 1280);
  EXPECT_GT(geometry.mY, 0);
  EXPECT_LT(geometry.mY + geometry.mHeight, 1040);

  // Moved, minimised and closed: the placement from before the minimising stays.
  dialog.NativeWindow()->SetPosition({200, 150});
  Pump();
  dialog.Minimize();
  Pump();
  dialog.DestroyNativeWindow();
  Pump();
  EXPECT_EQ(position.Value(), TPointT<int>(200, 150));
  EXPECT_EQ(size.Value(), TPointT<int>(160, 90));
}

}  // namespace
