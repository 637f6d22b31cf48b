// The tooltip and notification windows over the X11 window system in an Xvfb of the test's
// own (1024 × 768, no window manager, no compositor): they never take the X focus, keys go on
// reaching the focused window, the tooltip sits where the pointer puts it, and the opacity is
// the window's property.

// Before the X11 headers, whose macros (None) clash with its names.
#include <gtest/gtest.h>

#include "app/events/ApplicationEventQueue.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/platform/x11/X11Window.h"
#include "app/platform/x11/X11WindowSystem.h"
#include "app/windows/WinKeyboardHandler.h"
#include "base/folders/KnownFolders.h"
#include "gui/skin/SkinColors.h"
#include "gui/windows/NotificationWindow.h"
#include "gui/windows/ToolTipWindow.h"
#include "tests/app/KeyboardInputTestSupport.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/base/EnvironmentSupport.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/support/XvfbServer.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Keeps the pointer where the test puts it (the X pointer follows along).
class TPopupX11Cursor : public TCursor {
public:
  TPointT<int> GetMousePosition() const override { return mPosition; }
  // Only stores the point; PointAt() moves the X pointer separately.
  void SetMousePosition(const TPointT<int>& point) override { mPosition = point; }
  TPointT<int> mPosition;
};

// A main window that counts the keys it is given.
class TKeyCountingViewWindow : public TViewWindow {
public:
  TKeyCountingViewWindow() : TViewWindow(nullptr, kMainWindow) {}
  // Counts presses and releases alike, then lets the base class handle the event as usual.
  void OnKeyEvent(TKeyboardEvent* event) override {
    ++mKeys;
    TViewWindow::OnKeyEvent(event);
  }
  int mKeys = 0;
};

// Runs the toolkit against a private X server with one focused main window, whose view carries the
// tooltip text. Tests place the pointer with PointAt(), create a pop-up, call Pump() so that the
// server and the toolkit catch up, and then query the X window itself.
class PopupWindowX11Test : public GuiToolkitTest {
protected:
  void SetUp() override {
    // The same size as the Xvfb screen below, so positions worked out from the fake screen agree
    // with real X coordinates.
    InstallFakeScreen(std::make_unique<TFakeScreen>(std::vector<TRectT<int>>{{0, 0, 1024, 768}}, 0, 96));
    GuiToolkitTest::SetUp();
    // The pop-ups' text views hold a multi-line field, whose scroll bar loads the arrow icons.
    const std::string resources = SettingsFolder() + "resources/";
    CopyShippedScrollBarArrows(resources);
    mResourceVariable = std::make_unique<TScopedVariable>(kResourceDirectoryVariable, resources.c_str());
    // A skip here leaves the display, the window system and the window unset, and TearDown() still
    // runs; that is why it checks each of them.
    if (!mServer.Start("1024x768x24")) {
      GTEST_SKIP() << mServer.Failure();
    }
    mDisplay = XOpenDisplay(mServer.DisplayName().c_str());
    ASSERT_NE(mDisplay, nullptr);
    StartWindowing();
    TCursor::DestroyInstance();
    TCursor::CreateInstanceOf<TPopupX11Cursor>()->OnCreated();
    TPresentingGraphPort::Create();
    // Installed before the main window is created, because XWindowOf() relies on native windows
    // being TX11Window.
    mSystem = std::make_unique<TX11WindowSystem>(mDisplay);
    mSystem->Install();
    TWinKeyboardHandler::CreateInstance();
    mRole = std::make_unique<TScopedThreadRole>(kThreadRoleGui);
    TSkinColors::CreateInstance()->OnCreated();
    mWindow = new TKeyCountingViewWindow();
    ASSERT_TRUE(mWindow->HasNativeWindow());
    mFrame = new TMainFrameView();
    mWindow->SetMainFrameView(mFrame.Get());
    mWindow->NativeWindow()->SetSize({300, 200});
    mWindow->Show(false, true);
    Pump();
    mView = AddView(*mFrame, {20, 20, 60, 30});
    mView->SetTooltip(TString(u"Tooltip text"));
  }
  void TearDown() override {
    // A test may end with its pop-up still open, or stop early at a failed assertion, so whatever
    // is still current is closed here while the window system exists.
    for (TWindow* popup : {static_cast<TWindow*>(TToolTipWindow::Current()),
                           static_cast<TWindow*>(TNotificationWindow::Current())}) {
      if (popup && popup->HasNativeWindow()) {
        popup->DestroyNativeWindow();
      }
    }
    mView = nullptr;
    if (mWindow) {
      mWindow->SetMainFrameView(nullptr);
      mWindow->DestroyNativeWindow();
    }
    mWindow = nullptr;
    mFrame = nullptr;
    // Pump() needs both the display and the window system, so the last events are handled before
    // either goes away.
    if (mSystem) {
      Pump();
      PumpRole(kThreadRoleGui);
      TWinKeyboardHandler::DestroyInstance();
      mSystem.reset();
      TGraphPort::DestroyInstance();
    }
    // Closed only after mSystem, which was built on this connection, has been destroyed.
    if (mDisplay) {
      XCloseDisplay(mDisplay);
    }
    mRole.reset();
    TSkinColors::DestroyInstance();
    GuiToolkitTest::TearDown();
  }
  void Pump() {
    // XSync sends the buffered requests and waits until the server has processed them, so the
    // events they cause are already queued when the loop starts. Without it the loop could find
    // nothing and stop too early.
    XSync(mDisplay, False);
    while (mSystem->DispatchOneMessage()) {
    }
  }
  // The cast is unchecked: the window must still have its native window, and that must be an X11
  // one.
  static Window XWindowOf(TWindow& window) { return static_cast<TX11Window&>(*window.NativeWindow()).XWindow(); }
  Window FocusedXWindow() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(mDisplay, &focus, &revert);
    return focus;
  }
  // Translates the window's own (0, 0) into root coordinates, which gives its position on the
  // screen whatever its parent is.
  TPointT<int> ScreenOrigin(Window window) {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(mDisplay, window, DefaultRootWindow(mDisplay), 0, 0, &x, &y, &child);
    return {x, y};
  }
  // Returns at most eight values, and an empty vector if the property does not exist or is not in
  // 32-bit format. Xlib delivers 32-bit items as an array of long, even where long has 64 bits,
  // hence the cast to long*.
  std::vector<long> Property(Window window, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(mDisplay, window, XInternAtom(mDisplay, name, False), 0, 8, False, AnyPropertyType, &type,
                           &format, &count, &remaining, &data) == Success &&
        data && format == 32) {
      values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    }
    if (data) {
      XFree(data);
    }
    return values;
  }
  void PointAt(const TPointT<int>& point) {
    // The toolkit reads its own cursor object while X events follow the server's pointer, so both
    // are moved to the same point.
    TCursor::SetScreenPosition(point);
    XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), point.mX, point.mY, 0);
    Pump();
  }

  // Declared first and so destroyed last, after the members that depend on a running server.
  TXvfbServer mServer;
  Display* mDisplay = nullptr;
  std::unique_ptr<TScopedVariable> mResourceVariable;
  std::unique_ptr<TX11WindowSystem> mSystem;
  std::unique_ptr<TScopedThreadRole> mRole;
  TPtr<TKeyCountingViewWindow> mWindow;
  TPtr<TMainFrameView> mFrame;
  TPtr<TRecordingView> mView;
};

TEST_F(PopupWindowX11Test, TooltipLeavesTheFocusAndTheKeysWhereTheyWere) {
  ASSERT_TRUE(mWindow->HasKeyboardFocus());
  const Window focused = FocusedXWindow();
  TWinKeyboardHandler::Instance()->Poll();

  PointAt({40, 40});
  TPtr<TToolTipWindow> tooltip = new TToolTipWindow(mView.Get());
  Pump();
  const Window tip = XWindowOf(*tooltip);
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(mDisplay, tip, &attributes));
  EXPECT_EQ(attributes.map_state, IsViewable);
  // Override-redirect tells a window manager to leave the window alone. None runs here, so the
  // test checks the attribute and the input hint rather than a manager's behaviour.
  EXPECT_TRUE(attributes.override_redirect);
  XWMHints* hints = XGetWMHints(mDisplay, tip);
  ASSERT_NE(hints, nullptr);
  EXPECT_FALSE(hints->input) << "the window manager never gives it the focus";
  XFree(hints);
  EXPECT_EQ(FocusedXWindow(), focused);
  EXPECT_TRUE(mWindow->HasKeyboardFocus());
  EXPECT_FALSE(tooltip->HasKeyboardFocus());

  // Key codes depend on the server's keyboard map, so the code for "a" is looked up.
  const KeyCode a = XKeysymToKeycode(mDisplay, XK_a);
  XTestFakeKeyEvent(mDisplay, a, True, 0);
  XTestFakeKeyEvent(mDisplay, a, False, 0);
  Pump();
  // The keys reach OnKeyEvent() only after the handler has been polled and the event queue
  // flushed, in that order.
  TWinKeyboardHandler::Instance()->Poll();
  TApplicationEventQueue::Instance()->FlushEvents();
  EXPECT_EQ(mWindow->mKeys, 2) << "typing goes on in the focused window: press and release";
  EXPECT_EQ(FocusedXWindow(), focused);
}

TEST_F(PopupWindowX11Test, TooltipSitsBelowRightOfThePointerAndInsideTheScreen) {
  PointAt({300, 300});
  TPtr<TToolTipWindow> tooltip = new TToolTipWindow(mView.Get());
  Pump();
  // The offset from the pointer is 6 pixels right and 18 down.
  EXPECT_EQ(ScreenOrigin(XWindowOf(*tooltip)), TPointT<int>(306, 318));
  // Kept for the second half: the same view gives the same text, so the next tooltip is expected
  // to have this size.
  const TPointT<int> size = tooltip->MainFrameView()->Size();
  tooltip->DestroyNativeWindow();

  PointAt({1015, 760});
  tooltip = new TToolTipWindow(mView.Get());
  Pump();
  // At the right edge the tooltip is pushed left until it ends at 1024. Near the bottom it moves
  // above the pointer, ending 20 pixels over it, instead of being pushed up against the screen
  // edge.
  EXPECT_EQ(ScreenOrigin(XWindowOf(*tooltip)), TPointT<int>(1024 - size.mX, 760 - 20 - size.mY));
}

TEST_F(PopupWindowX11Test, HighlightedNotificationSetsTheOpacityPropertyOnlyWithVisualEffects) {
  for (const bool effects : {true, false}) {
    SCOPED_TRACE(effects);
    // Must be set before the notification is shown, since the property is read from the window
    // right after that.
    TGraphPortPrefs::Instance()->mVisualEffects.SetValue(effects);
    TPtr<TNotificationWindow> shown = ShowNotification(TString(u"Saved"), mWindow.Get(), {-1, -1}, 3000, true);
    Pump();
    const std::vector<long> opacity = Property(XWindowOf(*shown), "_NET_WM_WINDOW_OPACITY");
    if (effects) {
      ASSERT_EQ(opacity.size(), 1u);
      // The property scales 0 to 1 onto the full 32-bit range. 0.95 gives about 4.08 billion,
      // which has the top bit set and may be sign-extended in a 64-bit long, so the mask keeps the
      // low 32 bits. Starting from 0.95f matters: the double 0.95 would give a result about 51
      // higher.
      EXPECT_EQ(static_cast<unsigned long>(opacity[0]) & 0xFFFFFFFFul,
                static_cast<unsigned long>(static_cast<double>(0.95f) * double(0xFFFFFFFFu)));
    } else {
      EXPECT_TRUE(opacity.empty()) << "no property without visual effects";
    }
    // The window reports its opacity in both passes; only the X property depends on the setting.
    EXPECT_FLOAT_EQ(shown->NativeWindow()->Opacity(), 0.95f);
    shown->DestroyNativeWindow();
    Pump();
  }
}

}  // namespace
