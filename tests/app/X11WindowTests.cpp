/*
 * Runs the X11 window system against a private X server and checks both directions: what windows
 * tell the server (properties, hints, geometry, map state) and what the server's events become in
 * the program. The fixture's window system and the tests share one connection, mDisplay, while
 * mForeign plays another program. A test makes windows, injects input through XTest, sent events
 * or a direct Translate, and calls Pump, which must come before results are compared. The windows
 * write what reaches them into the shared journal, and a listener counts activations. The mouse
 * wheel test stands apart and needs no server.
 */
#include <gtest/gtest.h>

#include "app/events/ApplicationEventQueue.h"
#include "app/events/ApplicationEvents.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/platform/x11/X11Window.h"
#include "app/platform/x11/X11WindowSystem.h"
#include "app/windows/MouseWheel.h"
#include "app/windows/WinKeyboardHandler.h"
#include "app/windows/Window.h"
#include "base/text/ReadableException.h"
#include "tests/app/KeyboardInputTestSupport.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/support/XvfbServer.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <thread>

namespace {

// A window of the program that records what reaches it.
class TX11TestWindow : public TWindow {
public:
  // The journal is held by reference and shared by all windows of a test, so one list shows the
  // order of events across windows. It has to outlive them; the fixture owns it and drops its
  // windows in TearDown.
  TX11TestWindow(TWindow* parent, TKind kind, std::vector<std::string>& journal, std::string name)
      : TWindow(parent, kind), mJournal(journal), mName(std::move(name)) {}

  void OnClosed() override { mJournal.push_back(mName + " closed"); }
  void OnMouseEvent(TMouseEvent* event) override {
    // Click moves the pointer before it presses, so moves are left out to keep the journal down to
    // buttons and wheel. An entry reads name, event type as a number, then the position in the
    // window's units, as in "main mouse 1 20,10".
    if (event->mType != kMouseMove) {
      mJournal.push_back(mName + " mouse " + std::to_string(event->mType) + " " + std::to_string(event->mPosition.mX) +
                         "," + std::to_string(event->mPosition.mY));
    }
  }
  bool UsesRawKeys() const override { return mRawKeys; }
  bool CanClose(bool force) override {
    mJournal.push_back(mName + " asked");
    // Runs while the question is still open, before the answer is returned, which lets a test send
    // a second close into the middle of the first.
    if (mOnCanClose) {
      mOnCanClose();
    }
    // The answer is yes whether or not the close is forced; the "asked" entry is what tells a test
    // that the question was put.
    return true;
  }
  // The window reports nothing to repaint by itself, so the rectangles that reach the port in the
  // expose test come from the expose events alone.
  std::vector<TRectT<int>> CollectDirtyRects() override { return {}; }

  // The cast holds because SetUp installs the X11 window system before a test makes its first
  // window.
  TX11Window& Native() const { return static_cast<TX11Window&>(*NativeWindow()); }

  // Decides how keys arrive: with true the tests fetch them through the keyboard handler's Poll,
  // with false they come as window messages during Pump. Set it before the window is shown.
  bool mRawKeys = true;
  std::function<void()> mOnCanClose;

private:
  std::vector<std::string>& mJournal;
  std::string mName;
};

// Counts the application's activation events.
class TActivationCounter : public TApplicationEventListener {
public:
  int32_t EventMask() const override { return TApplicationEvent::kApplicationEvents; }
  int32_t HandleEvent(TApplicationEvent* event) override {
    if (dynamic_cast<TAppActivatedEvent*>(event)) ++mActivated;
    if (dynamic_cast<TAppDeactivatedEvent*>(event)) ++mDeactivated;
    // The hook runs inside the handling of the frame event, so a test can act in the middle of a
    // modal loop, and an exception it throws travels out through that loop.
    if (dynamic_cast<TBeginOfNewFrameEvent*>(event) && mOnFrame) mOnFrame();
    return 1;
  }
  int mActivated = 0;
  int mDeactivated = 0;
  std::function<void()> mOnFrame;
};

// An Xvfb of the test's own without a window manager, the X11 window system installed over a
// connection to it, the instance's keyboard reader.
class X11WindowTest : public AppFrameworkTest {
protected:
  void SetUp() override {
    // The program sees this screen and not the one of the X server. Its 1040 units of height less
    // 40 give the 1280 x 1000 work area that the centring test reckons with.
    InstallFakeScreen(std::make_unique<TFakeScreen>(std::vector<TRectT<int>>{{0, 0, 1280, 1040}}, 40, 96));
    AppFrameworkTest::SetUp();
    if (!mServer.Start()) {
      // The skip leaves SetUp at once, with mDisplay and mSystem still null. TearDown runs all the
      // same, which is why it tests each of them before use.
      GTEST_SKIP() << mServer.Failure();
    }
    mDisplay = XOpenDisplay(mServer.DisplayName().c_str());
    ASSERT_NE(mDisplay, nullptr);
    StartWindowing();
    mPort = &TPresentingGraphPort::Create();
    // The window system gets the tests' own connection. Requests of both therefore reach the
    // server in the order they were made, and one XSync in Pump covers them all.
    mSystem = std::make_unique<TX11WindowSystem>(mDisplay);
    mSystem->Install();
    TWinKeyboardHandler::CreateInstance();
    mCounter = new TActivationCounter();
  }
  void TearDown() override {
    // The order matters: the windows are let go of while the window system and its connection
    // still exist, Pump then handles the events this leaves behind, and the connection is closed
    // after the window system that uses it is gone.
    mWindows.clear();
    mCounter = nullptr;
    if (mSystem) {
      Pump();
      TWinKeyboardHandler::DestroyInstance();
      mSystem.reset();
      TGraphPort::DestroyInstance();
    }
    if (mForeign) {
      // Closing the connection makes the server destroy the windows this client created, so the
      // tests need not destroy each one.
      XCloseDisplay(mForeign);
    }
    if (mDisplay) {
      XCloseDisplay(mDisplay);
    }
    AppFrameworkTest::TearDown();
  }

  // The window is not shown yet, but its X window exists already and can be queried. The returned
  // reference stays valid when more windows are made, since a growing vector moves the pointers
  // and not the windows.
  TX11TestWindow& Make(TWindow* parent, TWindow::TKind kind, const std::string& name) {
    mWindows.emplace_back(new TX11TestWindow(parent, kind, mJournal, name));
    return *mWindows.back();
  }
  // A main window of 100 by 100 units, shown activated and pumped.
  TX11TestWindow& ShowActivatedMain() {
    TX11TestWindow& main = Make(nullptr, TWindow::kMainWindow, "main");
    main.Native().SetSize({100, 100});
    main.Show(false, true);
    Pump();
    return main;
  }
  // Everything the server has for us, translated.
  void Pump() {
    // The round trip makes sure the server has carried out every earlier request of this
    // connection and that the resulting events are in the queue; False keeps them there. It says
    // nothing about another connection, so requests on mForeign need an XSync of their own before
    // Pump.
    XSync(mDisplay, False);
    while (mSystem->DispatchOneMessage()) {
    }
  }
  void SetScale(TGraphPort::TScaleFactor factor) { TGraphPortPrefs::Instance()->mUIScaleFactor.SetEnumValue(factor); }

  // A property of the window as the server holds it (32-bit items), empty when it has none.
  std::vector<long> Property(Window window, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    // The read leaves the property in place (delete is False) and takes at most 64 items. Any type
    // is accepted; a missing property comes back with format 0 and so gives an empty list.
    if (XGetWindowProperty(mDisplay, window, XInternAtom(mDisplay, name, False), 0, 64, False, AnyPropertyType, &type,
                           &format, &count, &remaining, &data) == Success &&
        data && format == 32) {
      // Xlib hands out items of format 32 as an array of long, even where a long has 64 bits. A
      // negative 32-bit value arrives sign-extended, which expected values must allow for.
      values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    }
    // Xlib can return a buffer even when the format is not the wanted one, so it is freed apart
    // from the check above.
    if (data) XFree(data);
    return values;
  }
  Atom AtomNamed(const char* name) { return XInternAtom(mDisplay, name, False); }

  // The coordinates are pixels of the root window, not units of a window. XTest goes through the
  // server's real input path, so the server itself picks the window under the pointer, and buttons
  // 4 and 5 act as the wheel.
  void Click(int x, int y, unsigned button = 1) {
    XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), x, y, 0);
    XTestFakeButtonEvent(mDisplay, button, True, 0);
    XTestFakeButtonEvent(mDisplay, button, False, 0);
    Pump();
  }
  // XTest takes key codes, so the keysym is looked up in the present keyboard map. The server
  // sends the key to whichever window has the focus, also one of another client. Press and release
  // are separate so that a modifier can be held across calls.
  void Type(KeySym keysym, bool press, bool release) {
    const KeyCode code = XKeysymToKeycode(mDisplay, keysym);
    if (press) XTestFakeKeyEvent(mDisplay, code, True, 0);
    if (release) XTestFakeKeyEvent(mDisplay, code, False, 0);
    Pump();
  }
  // Leaves an empty journal behind, so each comparison covers just what came in since the previous
  // one.
  TWindowJournal Take() { return std::exchange(mJournal, {}); }

  TXvfbServer mServer;
  Display* mDisplay = nullptr;
  // Opened by the tests that need another program on the server; TearDown closes it.
  Display* mForeign = nullptr;
  std::unique_ptr<TX11WindowSystem> mSystem;
  // Not owned here: the port is the TGraphPort instance, and TearDown destroys it through
  // DestroyInstance.
  TPresentingGraphPort* mPort = nullptr;
  TPtr<TActivationCounter> mCounter;
  std::vector<TPtr<TX11TestWindow>> mWindows;
  TWindowJournal mJournal;
};

TEST_F(X11WindowTest, EveryKindTellsTheServerWhatItIs) {
  TX11TestWindow& main = Make(nullptr, TWindow::kMainWindow, "main");
  main.Native().SetSize({200, 100});
  main.Show(false, false);
  struct TCase {
    TWindow::TKind mKind;
    const char* mClass;
    const char* mType;
    bool mOverrideRedirect;
    bool mInput;
    bool mModal;
  };
  // The last three columns are override-redirect, input and modal. Lists and tooltips bypass a
  // window manager and have a class of their own; of these two, the list takes input and the
  // tooltip does not.
  const TCase cases[] = {
      {TWindow::kDialog, "Korvane Lumbo", "_NET_WM_WINDOW_TYPE_DIALOG", false, true, false},
      {TWindow::kModalDialog, "Korvane Lumbo", "_NET_WM_WINDOW_TYPE_DIALOG", false, true, true},
      {TWindow::kPlainDialog, "Korvane Lumbo", "_NET_WM_WINDOW_TYPE_DIALOG", false, true, false},
      {TWindow::kEmbeddedWindow, "Korvane Lumbo", "_NET_WM_WINDOW_TYPE_NORMAL", false, true, false},
      {TWindow::kPopupList, "Korvane Lumbo_Lists", "_NET_WM_WINDOW_TYPE_POPUP_MENU", true, true, false},
      {TWindow::kTransientWindow, "Korvane Lumbo_Lists", "_NET_WM_WINDOW_TYPE_TOOLTIP", true, false, false},
  };
  const Window mainWindow = main.Native().XWindow();
  for (const TCase& testCase : cases) {
    SCOPED_TRACE(testCase.mType + std::to_string(testCase.mKind));
    TX11TestWindow& window = Make(&main, testCase.mKind, "child");
    // The child is never shown in this test, so all that is read below must have been set when the
    // window was made.
    const Window x = window.Native().XWindow();
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(mDisplay, x, &hint));
    EXPECT_STREQ(hint.res_class, testCase.mClass);
    // XGetClassHint allocates both strings, and the caller has to free each one.
    XFree(hint.res_name);
    XFree(hint.res_class);
    EXPECT_EQ(Property(x, "_NET_WM_WINDOW_TYPE"), (std::vector<long>{long(AtomNamed(testCase.mType))}));
    Window owner = 0;
    EXPECT_TRUE(XGetTransientForHint(mDisplay, x, &owner));
    EXPECT_EQ(owner, mainWindow);
    XWindowAttributes attributes{};
    XGetWindowAttributes(mDisplay, x, &attributes);
    EXPECT_EQ(attributes.override_redirect != 0, testCase.mOverrideRedirect);
    XWMHints* hints = XGetWMHints(mDisplay, x);
    ASSERT_NE(hints, nullptr);
    EXPECT_EQ(hints->input != 0, testCase.mInput);
    XFree(hints);
    // A window without the property gives an empty list here, so the count below is 0 and matches
    // the rows that are not modal.
    const std::vector<long> states = Property(x, "_NET_WM_STATE");
    EXPECT_EQ(std::count(states.begin(), states.end(), long(AtomNamed("_NET_WM_STATE_MODAL"))) == 1, testCase.mModal);
  }
  XClassHint hint{};
  ASSERT_TRUE(XGetClassHint(mDisplay, mainWindow, &hint));
  EXPECT_STREQ(hint.res_class, "Korvane Lumbo");
  XFree(hint.res_name);
  XFree(hint.res_class);
  Window owner = 0;
  EXPECT_FALSE(XGetTransientForHint(mDisplay, mainWindow, &owner)) << "a root window has no owner";
  // The cast to 32 bits loses nothing, as X resource ids leave their top three bits clear.
  EXPECT_EQ(TX11Window::ApplyDarkTitleBar(static_cast<uint32_t>(mainWindow)), 1) << "not applicable";
}

// With the effects off a list still remembers its opacity of 0.98, but no property goes out. With
// them on, a list and a tooltip have theirs on the server from creation.
TEST_F(X11WindowTest, OpacityGoesToTheServerOnlyWithVisualEffects) {
  TGraphPortPrefs::Instance()->mVisualEffects = false;
  TX11TestWindow& main = Make(nullptr, TWindow::kMainWindow, "main");
  TX11TestWindow& plainList = Make(&main, TWindow::kPopupList, "list");
  EXPECT_TRUE(Property(plainList.Native().XWindow(), "_NET_WM_WINDOW_OPACITY").empty());
  EXPECT_FLOAT_EQ(plainList.Native().Opacity(), 0.98f);

  TGraphPortPrefs::Instance()->mVisualEffects = true;
  TX11TestWindow& list = Make(&main, TWindow::kPopupList, "list");
  TX11TestWindow& tip = Make(&main, TWindow::kTransientWindow, "tip");
  // The property holds the opacity as a share of 0xFFFFFFFF. For 0.5 that is 2147483647.5, cut to
  // 2147483647. For 0.9 the result lies above 0x7FFFFFFF, and the step through int32_t makes it
  // negative, as Property returns it.
  const auto opacity = [](float value) { return long(int32_t(uint32_t(double(value) * 0xFFFFFFFFu))); };
  EXPECT_EQ(Property(list.Native().XWindow(), "_NET_WM_WINDOW_OPACITY"), (std::vector<long>{opacity(0.98f)}));
  EXPECT_EQ(Property(tip.Native().XWindow(), "_NET_WM_WINDOW_OPACITY"), (std::vector<long>{opacity(0.9f)}));

  // The property is removed behind the window's back, so a repeated request for 0.9 would show by
  // bringing it back.
  XDeleteProperty(mDisplay, tip.Native().XWindow(), AtomNamed("_NET_WM_WINDOW_OPACITY"));
  tip.Native().SetOpacity(0.9f);
  XSync(mDisplay, False);
  EXPECT_TRUE(Property(tip.Native().XWindow(), "_NET_WM_WINDOW_OPACITY").empty()) << "the same value sends nothing";
  tip.Native().SetOpacity(0.5f);
  EXPECT_EQ(Property(tip.Native().XWindow(), "_NET_WM_WINDOW_OPACITY"), (std::vector<long>{opacity(0.5f)}));
}

TEST_F(X11WindowTest, GeometryKeepsItsUnits) {
  // At 1.25 the size falls between pixels: 101 x 1.25 = 126.25 and 77 x 1.25 = 96.25, so the
  // window has 126 by 96 pixels. Turned back, that is 100.8 by 76.8 units; cutting these off would
  // shrink the window on each round of the loop below.
  SetScale(TGraphPort::kScale125);
  TX11TestWindow& main = Make(nullptr, TWindow::kMainWindow, "main");
  main.Native().SetSize({101, 77});
  main.Show(false, false);
  Pump();
  for (int round = 0; round < 5; ++round) {
    main.Native().SetSize(main.GetSize());
    Pump();
  }
  EXPECT_EQ(main.GetSize(), (TPointT<int>{101, 77})) << "no drift at 1.25";
  EXPECT_EQ(main.Native().ClientPixelSize(), (TPointT<int>{126, 96}));

  main.Native().SetPosition({30, 40});
  Pump();
  EXPECT_EQ(main.GetScreenPosition(), (TPointT<int>{30, 40}));
  EXPECT_EQ(main.Native().GetOuterPosition(), (TPointT<int>{30, 40})) << "no frame without a window manager";
  EXPECT_EQ(main.Native().FrameExtents(), (TRectT<int>{}));

  SetScale(TGraphPort::kScale100);
  TX11TestWindow& dialog = Make(nullptr, TWindow::kDialog, "dialog");
  dialog.Native().SetSize({300, 400});
  // The dialog sits above the middle: the vertical numbers are three quarters of the work area's
  // height (750 of 1000) and of the dialog's (300 of 400), which gives 225 where the exact middle
  // would be 300. The position is known before the window is shown and has to survive the showing.
  dialog.Native().CentreOnScreen();
  // The work area is 1280 x 1000: (1280 - 300) / 2 and (750 - 300) / 2.
  EXPECT_EQ(dialog.Native().StoredPosition(), (TPointT<int>{490, 225}));
  dialog.Show(false, false);
  Pump();
  EXPECT_EQ(dialog.GetScreenPosition(), (TPointT<int>{490, 225}));
}

// Each hide reports one close and asks no CanClose. The second round shows that the window
// outlives its close and can be shown again; at the end its X window still exists and is merely
// unmapped.
TEST_F(X11WindowTest, HidingAHideOnCloseWindowClosesItOncePerHide) {
  TX11TestWindow& palette = Make(nullptr, TWindow::kDialog, "palette");
  palette.Native().SetHideOnClose(true);
  palette.Native().SetSize({50, 50});
  for (int round = 0; round < 2; ++round) {
    palette.Show(false, false);
    Pump();
    EXPECT_TRUE(palette.IsVisible());
    palette.Hide();
    Pump();
    EXPECT_FALSE(palette.IsVisible());
  }
  EXPECT_EQ(Take(), (TWindowJournal{"palette closed", "palette closed"}));
  XWindowAttributes attributes{};
  XGetWindowAttributes(mDisplay, palette.Native().XWindow(), &attributes);
  EXPECT_EQ(attributes.map_state, IsUnmapped);
}

// RunModal does not return until the loop ends, so the test acts from the frame hook. The owner
// must take input again on both ways out: the window destroyed in the third frame, and an
// exception leaving a frame.
TEST_F(X11WindowTest, TheModalLoopEndsWithItsWindowAndFreesItsOwner) {
  TX11TestWindow& main = Make(nullptr, TWindow::kMainWindow, "main");
  main.Native().SetSize({100, 100});
  main.Show(false, false);
  TX11TestWindow& modal = Make(&main, TWindow::kModalDialog, "modal");
  modal.Native().SetSize({50, 50});
  modal.Show(false, false);
  int frames = 0;
  bool ownerBlocked = false;
  // The hook refers to local variables, so it must be replaced or cleared before this test
  // returns.
  mCounter->mOnFrame = [&] {
    ownerBlocked = main.Native().IsInputDisabled();
    if (++frames == 3) {
      modal.DestroyNativeWindow();
    }
  };
  TGraphPortPrefs::Instance()->mMaxFrameRate = 200;
  modal.Native().RunModal();
  EXPECT_EQ(frames, 3);
  EXPECT_TRUE(ownerBlocked);
  EXPECT_FALSE(main.Native().IsInputDisabled());
  EXPECT_FALSE(modal.Native().IsInModalLoop());

  TX11TestWindow& second = Make(&main, TWindow::kModalDialog, "second");
  second.Native().SetSize({50, 50});
  second.Show(false, false);
  mCounter->mOnFrame = [] { throw std::runtime_error("a frame failed"); };
  // The exception must come out of RunModal to the caller, with the owner's block and the loop's
  // own state undone on the way.
  EXPECT_THROW(second.Native().RunModal(), std::runtime_error);
  EXPECT_FALSE(main.Native().IsInputDisabled()) << "the owner takes input again";
  EXPECT_FALSE(second.Native().IsInModalLoop());
  // Without this a frame event after the test body would throw again.
  mCounter->mOnFrame = nullptr;
}

TEST_F(X11WindowTest, TheFocusOfAWindowUnderAModalDialogGoesToTheDialog) {
  TX11TestWindow& main = ShowActivatedMain();
  ASSERT_TRUE(main.HasKeyboardFocus());
  TX11TestWindow& modal = Make(&main, TWindow::kModalDialog, "modal");
  modal.Native().SetSize({50, 50});
  modal.Show(false, true);
  Pump();
  ASSERT_TRUE(modal.HasKeyboardFocus());

  // The server is told directly to focus the blocked owner. The window system learns of it from
  // the focus event during Pump and has to hand the focus on to the dialog.
  XSetInputFocus(mDisplay, main.Native().XWindow(), RevertToParent, CurrentTime);
  Pump();
  EXPECT_TRUE(modal.HasKeyboardFocus());
  EXPECT_FALSE(main.HasKeyboardFocus());

  // Coming back from another program with the dialog open: the dialog has the focus.
  mForeign = XOpenDisplay(mServer.DisplayName().c_str());
  const Window foreign = XCreateSimpleWindow(mForeign, DefaultRootWindow(mForeign), 300, 300, 50, 50, 0, 0, 0);
  // A window must be viewable to take the focus. With no window manager to step in, the server
  // maps it at once.
  XMapWindow(mForeign, foreign);
  XSync(mForeign, False);
  XSetInputFocus(mForeign, foreign, RevertToParent, CurrentTime);
  XSync(mForeign, False);
  Pump();
  ASSERT_FALSE(modal.HasKeyboardFocus());
  XSetInputFocus(mDisplay, main.Native().XWindow(), RevertToParent, CurrentTime);
  Pump();
  EXPECT_TRUE(modal.HasKeyboardFocus());
  EXPECT_FALSE(main.HasKeyboardFocus());

  // Without the dialog the window keeps the focus it is given.
  modal.DestroyNativeWindow();
  // Handles what the destruction leaves in the queue, so that the focus set next is judged with
  // the dialog gone.
  Pump();
  XSetInputFocus(mDisplay, main.Native().XWindow(), RevertToParent, CurrentTime);
  Pump();
  EXPECT_TRUE(main.HasKeyboardFocus());
}

TEST_F(X11WindowTest, TheStyleFlagsBecomeMotifHints) {
  // The property has five items: flags, functions, decorations, input mode and status. The flags 1
  // | 2 say that the second and third items count.
  TX11TestWindow& dialog = Make(nullptr, TWindow::kDialog, "dialog");
  dialog.Native().SetResizable(true);
  dialog.Native().SetSystemCaption(true);
  dialog.Native().UpdateStyle(true);
  // flags functions|decorations; move, close, resize, maximise; border, title, menu, resize
  // handles, maximise button.
  EXPECT_EQ(Property(dialog.Native().XWindow(), "_MOTIF_WM_HINTS"),
            (std::vector<long>{1 | 2, 4 | 32 | 2 | 16, 2 | 8 | 16 | 4 | 64, 0, 0}));
  // The functions stay, so the window can still be moved and resized. The decorations flag stays
  // set too: with a value of 0 it asks for no frame, whereas without the flag the choice would be
  // the window manager's.
  dialog.Native().SetSystemCaption(false);
  dialog.Native().UpdateStyle(true);
  EXPECT_EQ(Property(dialog.Native().XWindow(), "_MOTIF_WM_HINTS"), (std::vector<long>{1 | 2, 4 | 32 | 2 | 16, 0, 0, 0}))
      << "a window drawing its own frame gets no decorations";
}

TEST_F(X11WindowTest, AFixedWindowAdvertisesItsMinimumAsItsOnlySize) {
  // Hints are in pixels: 200 x 100 units at 1.5 make 300 x 150. Equal minimum and maximum sizes
  // are how an X client says that it cannot be resized; once it can, the maximum must be gone from
  // the hints.
  SetScale(TGraphPort::kScale150);
  TX11TestWindow& dialog = Make(nullptr, TWindow::kDialog, "dialog");
  dialog.Native().SetMinimumSize({200, 100});
  dialog.Native().SetSize({200, 100});
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(mDisplay, dialog.Native().XWindow(), &hints, &supplied));
  EXPECT_TRUE(hints.flags & PMinSize);
  EXPECT_TRUE(hints.flags & PMaxSize);
  EXPECT_EQ(hints.min_width, 300);
  EXPECT_EQ(hints.min_height, 150);
  EXPECT_EQ(hints.max_width, 300);
  EXPECT_EQ(hints.max_height, 150);
  dialog.Native().SetResizable(true);
  dialog.Native().UpdateStyle(true);
  ASSERT_TRUE(XGetWMNormalHints(mDisplay, dialog.Native().XWindow(), &hints, &supplied));
  EXPECT_FALSE(hints.flags & PMaxSize);
}

// ---- the event translation

TEST_F(X11WindowTest, ClicksArriveInUIUnitsAndDoubleClicksAreMade) {
  // Pixels are divided by 1.5 and the fraction is cut: 30,15 gives 20,10, and 31,16 gives
  // 20.67,10.67 and so 20,10 as well. A double click replaces the press (type 7 for 1), while its
  // release stays type 4.
  SetScale(TGraphPort::kScale150);
  TX11TestWindow& main = Make(nullptr, TWindow::kMainWindow, "main");
  main.Native().SetSize({200, 100});
  main.Show(false, false);
  Pump();
  Click(30, 15);
  EXPECT_EQ(Take(), (TWindowJournal{"main mouse 1 20,10", "main mouse 4 20,10"}));
  Click(31, 16);
  EXPECT_EQ(Take(), (TWindowJournal{"main mouse 7 20,10", "main mouse 4 20,10"})) << "a second click near and soon";
  Click(31, 16);
  EXPECT_EQ(Take(), (TWindowJournal{"main mouse 1 20,10", "main mouse 4 20,10"})) << "a third one starts anew";
  Click(150, 90);
  EXPECT_EQ(Take(), (TWindowJournal{"main mouse 1 100,60", "main mouse 4 100,60"})) << "too far for a double click";
  // Another button at the same spot, right after a click of the first, makes a plain press and no
  // double click. X counts the middle button as 2 and the right one as 3.
  Click(150, 90, 3);
  Click(150, 90, 2);
  EXPECT_EQ(Take(), (TWindowJournal{"main mouse 2 100,60", "main mouse 5 100,60", "main mouse 3 100,60",
                                    "main mouse 6 100,60"}));
  // X reports a wheel notch as a press and a release of button 4 or 5; the pair must become one
  // event.
  Click(150, 90, 4);
  Click(150, 90, 5);
  EXPECT_EQ(Take(), (TWindowJournal{"main mouse 10 100,60", "main mouse 11 100,60"})) << "one event per notch";
}

TEST_F(X11WindowTest, ACapturedMouseComesToItsWindowUntilTheNextRelease) {
  TX11TestWindow& main = Make(nullptr, TWindow::kMainWindow, "main");
  main.Native().SetPositionAndSize({0, 0}, {100, 100});
  main.Show(false, false);
  TX11TestWindow& other = Make(nullptr, TWindow::kDialog, "other");
  other.Native().SetPositionAndSize({300, 0}, {100, 100});
  other.Show(false, false);
  Pump();
  Click(350, 50);
  EXPECT_EQ(Take(), (TWindowJournal{"other mouse 1 50,50", "other mouse 4 50,50"}));

  EXPECT_FALSE(main.HasMouseCapture());
  // The captured click lands on the other window at 360,60, yet goes to this one. Since it lies at
  // 0,0 the units are the same, and a position beyond its 100 by 100 size is passed on uncut.
  ASSERT_TRUE(main.CaptureMouse());
  EXPECT_TRUE(main.HasMouseCapture());
  EXPECT_FALSE(other.HasMouseCapture());
  Click(360, 60);
  EXPECT_EQ(Take(), (TWindowJournal{"main mouse 1 360,60", "main mouse 4 360,60"})) << "in the window's own units";
  EXPECT_FALSE(main.HasMouseCapture()) << "the release ended it";
  Click(370, 70);
  EXPECT_EQ(Take(), (TWindowJournal{"other mouse 1 70,70", "other mouse 4 70,70"}));

  ASSERT_TRUE(main.CaptureMouse());
  // Given back before a click, the capture has no effect on the next one, which goes to the window
  // under the pointer.
  main.ReleaseMouseCapture();
  EXPECT_FALSE(main.HasMouseCapture());
  Click(385, 85);
  EXPECT_EQ(Take(), (TWindowJournal{"other mouse 1 85,85", "other mouse 4 85,85"}));

  // A window that goes away takes its capture with it.
  ASSERT_TRUE(other.CaptureMouse());
  // Destroying the window reports "closed" without asking, and the click after it must find the
  // first window free of the old capture.
  other.DestroyNativeWindow();
  Pump();
  EXPECT_FALSE(other.HasMouseCapture());
  EXPECT_FALSE(other.CaptureMouse()) << "no native window, no capture";
  Click(50, 50);
  EXPECT_EQ(Take(), (TWindowJournal{"other closed", "main mouse 1 50,50", "main mouse 4 50,50"}));
}

TEST(MouseWheelTest, NotchesAddUpWithAccelerationAndCountOneEachWithout) {
  TMouseWheelAccumulator accelerated;
  struct TCase {
    int32_t mDelta;
    bool mHorizontal;
    int32_t mCount;
    int32_t mType;
  };
  // The rows share one accumulator, so their order matters. Three times 40 make 120, one notch,
  // and -240 makes two. The 60 to the right is not set off against the turn to the left: 60 - 120
  // = -60 would give no notch, but one is expected.
  const TCase cases[] = {
      {40, false, 0, kMouseWheelUp},    {40, false, 0, kMouseWheelUp},
      {40, false, 1, kMouseWheelUp},    {-120, false, 1, kMouseWheelDown},
      {-240, false, 2, kMouseWheelDown}, {60, true, 0, kMouseWheelRight},
      {-120, true, 1, kMouseWheelLeft},
  };
  for (const TCase& testCase : cases) {
    const TMouseWheelAccumulator::TSteps steps = accelerated.Add(testCase.mDelta, testCase.mHorizontal, true);
    EXPECT_EQ(steps.mCount, testCase.mCount) << testCase.mDelta;
    // The type is compared just where there is a step to report.
    if (steps.mCount) {
      EXPECT_EQ(steps.mType, testCase.mType) << testCase.mDelta;
    }
  }
  // Without acceleration the size of the delta plays no part: 1 and 480 count one step each, and
  // the sign gives the direction.
  TMouseWheelAccumulator plain;
  for (const int32_t delta : {40, 1, 480, -3}) {
    const TMouseWheelAccumulator::TSteps steps = plain.Add(delta, false, false);
    EXPECT_EQ(steps.mCount, 1) << delta;
    EXPECT_EQ(steps.mType, delta < 0 ? kMouseWheelDown : kMouseWheelUp);
  }
}

TEST_F(X11WindowTest, TypedKeysReachTheFocusedEditorAndNothingElse) {
  TPtr<TKeyEventRecorder> recorder(new TKeyEventRecorder());
  TX11TestWindow& main = ShowActivatedMain();
  ASSERT_TRUE(main.HasKeyboardFocus());
  // An activation is posted and reaches the counter when the queue is flushed. A deactivation is
  // counted as soon as Pump returns, which is why the checks below treat the two differently.
  TApplicationEventQueue::Instance()->FlushEvents();
  EXPECT_EQ(mCounter->mActivated, 1) << "the first window of the program took the focus";
  // Set back so that the return of the focus further down is counted from zero.
  mCounter->mActivated = 0;
  TWinKeyboardHandler::Instance()->Poll();  // binds the reader to the focused window
  Type(XK_a, true, true);
  Type(XK_b, true, true);
  TWinKeyboardHandler::Instance()->Poll();
  EXPECT_EQ(recorder->Take(), (std::vector<std::string>{"down 11", "up 11", "down 12", "up 12"}));

  // Another client's window takes the focus.
  mForeign = XOpenDisplay(mServer.DisplayName().c_str());
  const Window foreign = XCreateSimpleWindow(mForeign, DefaultRootWindow(mForeign), 300, 300, 50, 50, 0, 0, 0);
  XMapWindow(mForeign, foreign);
  XSync(mForeign, False);
  XSetInputFocus(mForeign, foreign, RevertToParent, CurrentTime);
  XSync(mForeign, False);
  Pump();
  EXPECT_EQ(mCounter->mDeactivated, 1);
  // XTest sends the key to the other client's window, which has the focus now; the reader must not
  // pick it up from the state of the keyboard.
  Type(XK_c, true, true);
  TWinKeyboardHandler::Instance()->Poll();
  EXPECT_TRUE(recorder->Take().empty()) << "keys meant for another program reach nobody here";

  XSetInputFocus(mDisplay, main.Native().XWindow(), RevertToParent, CurrentTime);
  Pump();
  EXPECT_EQ(mCounter->mActivated, 0) << "posted";
  TApplicationEventQueue::Instance()->FlushEvents();
  EXPECT_EQ(mCounter->mActivated, 1);
  EXPECT_EQ(mCounter->mDeactivated, 1);
}

TEST_F(X11WindowTest, TextModeTakesCharactersAndMarksRepeats) {
  TPtr<TKeyEventRecorder> recorder(new TKeyEventRecorder());
  TX11TestWindow& editor = Make(nullptr, TWindow::kMainWindow, "editor");
  // Switches the window to characters before it is shown. The keys below arrive through Pump, with
  // no Poll.
  editor.mRawKeys = false;
  editor.Native().SetSize({100, 100});
  editor.Show(false, true);
  Pump();
  ASSERT_TRUE(TWinKeyboardHandler::Instance()->UsesWindowMessages(
      {&editor, static_cast<uint32_t>(editor.Native().XWindow()), false}));
  // The character comes as a pair with key 0, followed by the release of the key itself; its press
  // is not reported separately.
  Type(XK_a, true, true);
  EXPECT_EQ(recorder->Take(), (std::vector<std::string>{"down 0 'a'", "up 0 'a'", "up 11"}));

  // With Control held, the space is a key with modifiers and not a character. The release of
  // Control carries no modifier any more.
  Type(XK_Control_L, true, false);
  Type(XK_space, true, true);
  Type(XK_Control_L, false, true);
  EXPECT_EQ(recorder->Take(), (std::vector<std::string>{"down 106 mods 2", "down 37 mods 2", "up 37 mods 2", "up 106"}));

  // A held key: the server repeats it as a release and a press of one time.
  XEvent press{};
  // The events are built by hand because XTest gives no control over their time stamps. A release
  // and a press that share the time 5000 are what marks a repeat: the release is swallowed and the
  // second press is flagged.
  press.xkey.type = KeyPress;
  press.xkey.display = mDisplay;
  press.xkey.window = editor.Native().XWindow();
  press.xkey.keycode = XKeysymToKeycode(mDisplay, XK_F5);
  press.xkey.time = 5000;
  press.xkey.same_screen = True;
  XEvent release = press;
  release.xkey.type = KeyRelease;
  XSendEvent(mDisplay, press.xkey.window, False, KeyPressMask, &press);
  XSendEvent(mDisplay, press.xkey.window, False, KeyReleaseMask, &release);
  XSendEvent(mDisplay, press.xkey.window, False, KeyPressMask, &press);
  Pump();
  EXPECT_EQ(recorder->Take(), (std::vector<std::string>{"down 76", "down 76 repeat"}));
}

TEST_F(X11WindowTest, AnExposeOffTheGuiRolePaintsWithTheNextFrame) {
  TX11TestWindow& main = Make(nullptr, TWindow::kMainWindow, "main");
  main.Native().SetSize({64, 48});
  main.Show(false, false);
  Pump();
  ASSERT_NE(main.Surface(), nullptr);
  // Forgets what showing the window presented, so the counts below start at zero.
  mPort->mPresented.clear();

  XEvent expose{};
  expose.xexpose.type = Expose;
  expose.xexpose.window = main.Native().XWindow();
  expose.xexpose.x = 4;
  expose.xexpose.y = 6;
  expose.xexpose.width = 10;
  expose.xexpose.height = 8;
  // On a thread without the GUI role, Translate may do no more than remember the rectangle. The
  // join comes before the check, so nothing is still running when the port's list is read.
  std::thread worker([&] { mSystem->Translate(expose); });
  worker.join();
  EXPECT_TRUE(mPort->mPresented.empty()) << "nothing drawn off the GUI role";
  // The test window has no dirty rectangles of its own, so this frame presents exactly the
  // remembered one.
  main.Redraw();
  ASSERT_EQ(mPort->mPresented.size(), 1u);
  EXPECT_EQ(mPort->mPresented[0].mRects, (std::vector<TRectT<int>>{{4, 6, 10, 8}}));

  mSystem->Translate(expose);
  ASSERT_EQ(mPort->mPresented.size(), 2u) << "on the GUI role at once";
  // From x = 60, a width of 10 would reach 70; the surface is 64 wide, so 4 columns remain.
  expose.xexpose.x = 60;
  mSystem->Translate(expose);
  ASSERT_EQ(mPort->mPresented.size(), 3u);
  EXPECT_EQ(mPort->mPresented[2].mRects, (std::vector<TRectT<int>>{{60, 6, 4, 8}})) << "cut to the surface";
}

TEST_F(X11WindowTest, ASecondCloseWhileTheFirstAsksClosesNothing) {
  TX11TestWindow& main = Make(nullptr, TWindow::kMainWindow, "main");
  TX11TestWindow& dialog = Make(&main, TWindow::kDialog, "dialog");
  dialog.Native().SetSize({50, 50});
  dialog.Show(false, false);
  Pump();
  // The message a window manager sends when the user closes a window: WM_PROTOCOLS with
  // WM_DELETE_WINDOW as its first item.
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = dialog.Native().XWindow();
  close.xclient.message_type = AtomNamed("WM_PROTOCOLS");
  close.xclient.format = 32;
  close.xclient.data.l[0] = long(AtomNamed("WM_DELETE_WINDOW"));
  // The second message arrives inside the first one's CanClose. It must neither ask again nor
  // close the dialog under the call still in progress, so the journal holds one "asked" and one
  // "closed".
  dialog.mOnCanClose = [&] {
    XEvent again = close;
    mSystem->Translate(again);
  };
  mSystem->Translate(close);
  EXPECT_EQ(Take(), (TWindowJournal{"dialog asked", "dialog closed"}));
  EXPECT_FALSE(dialog.HasNativeWindow());
  EXPECT_TRUE(main.Children().empty());
}

TEST_F(X11WindowTest, AKeyboardLayoutChangeOfTheServerIsAnnounced) {
  struct TLanguageCounter : TApplicationEventListener {
    int32_t EventMask() const override { return TApplicationEvent::kApplicationEvents; }
    int32_t HandleEvent(TApplicationEvent* event) override {
      mCount += dynamic_cast<TKeyboardLanguageChangedEvent*>(event) ? 1 : 0;
      return 1;
    }
    int mCount = 0;
  };
  const TPtr<TLanguageCounter> counter(new TLanguageCounter());
  Make(nullptr, TWindow::kMainWindow, "main");
  Pump();
  // The layout is changed by a separate program, so the window system hears of it from the server
  // alone.
  ASSERT_EQ(mServer.Run("setxkbmap -layout de"), 0);
  Pump();
  // One change of layout may bring several notifications, so just a lower bound is checked.
  EXPECT_GE(counter->mCount, 1);
}

TEST_F(X11WindowTest, AScreenChangeReachesTheGraphPortAndTheApplication) {
  struct TScreenCounter : TApplicationEventListener {
    int32_t EventMask() const override { return TApplicationEvent::kApplicationEvents; }
    int32_t HandleEvent(TApplicationEvent* event) override {
      mCount += dynamic_cast<TScreenResolutionChangedEvent*>(event) ? 1 : 0;
      return 1;
    }
    int mCount = 0;
  };
  const TPtr<TScreenCounter> counter(new TScreenCounter());
  Make(nullptr, TWindow::kMainWindow, "main");
  Pump();
  int eventBase = 0;
  int errorBase = 0;
  // The server assigns an extension's event numbers at run time, so the type below is this base
  // plus the RandR constant.
  ASSERT_TRUE(XRRQueryExtension(mDisplay, &eventBase, &errorBase));
  // The server's notification of the screen as it is.
  XEvent event{};
  // XEvent is padded to hold the events of extensions too, so the RandR structure can be laid over
  // it.
  XRRScreenChangeNotifyEvent& change = reinterpret_cast<XRRScreenChangeNotifyEvent&>(event);
  change.type = eventBase + RRScreenChangeNotify;
  change.display = mDisplay;
  change.window = DefaultRootWindow(mDisplay);
  change.root = DefaultRootWindow(mDisplay);
  change.width = DisplayWidth(mDisplay, DefaultScreen(mDisplay));
  change.height = DisplayHeight(mDisplay, DefaultScreen(mDisplay));
  change.mwidth = DisplayWidthMM(mDisplay, DefaultScreen(mDisplay));
  change.mheight = DisplayHeightMM(mDisplay, DefaultScreen(mDisplay));
  change.rotation = RR_Rotate_0;
  // The event goes straight to Translate, without the queue. The listener's count is checked with
  // no flush in between.
  mSystem->Translate(event);
  EXPECT_EQ(mPort->mDisplayChanges, 1);
  EXPECT_EQ(counter->mCount, 1) << "sent at once";
}

}  // namespace

namespace {

// A window of another client with the given WM_CLASS class, owned (WM_TRANSIENT_FOR) by owner
// when owner is not 0, mapped and given the focus.
Window MakeFocusedForeignWindow(Display* display, const char* className, Window owner) {
  // Class and owner are set before the window takes the focus, so they are already there when the
  // program looks at who has it. The map goes ahead of the focus, which a window that is not
  // viewable cannot take. The caller still has to Pump before the program knows.
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 300, 300, 50, 50, 0, 0, 0);
  std::string name = "plug";
  // XClassHint wants pointers to writable characters, hence the copies. Xlib puts the contents
  // into the request, so they may end with this function.
  std::string klass = className;
  XClassHint hint{name.data(), klass.data()};
  XSetClassHint(display, window, &hint);
  if (owner != 0) {
    XSetTransientForHint(display, window, owner);
  }
  XMapWindow(display, window);
  XSync(display, False);
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  return window;
}

}  // namespace

// An editor of another client counts as part of a window when its class is one of the two plug-in
// classes and WM_TRANSIENT_FOR names that window. The window then keeps its keyboard focus
// although X gave it to the editor, and the program is not deactivated.
TEST_F(X11WindowTest, APluginEditorTheWindowOwnsKeepsItFocusedAndTheProgramActive) {
  TX11TestWindow& main = ShowActivatedMain();
  ASSERT_TRUE(main.HasKeyboardFocus());
  const Window handle = main.Native().XWindow();
  EXPECT_EQ(std::string(TX11WindowSystem::PluginWindowClass()), "Korvane Lumbo PlugWindow");

  mForeign = XOpenDisplay(mServer.DisplayName().c_str());
  const Window editor = MakeFocusedForeignWindow(mForeign, TX11WindowSystem::PluginWindowClass(), handle);
  Pump();
  EXPECT_EQ(mSystem->ClassNameOf(editor), "Korvane Lumbo PlugWindow");
  EXPECT_TRUE(mSystem->IsFocusInOwnedPluginWindow(static_cast<uint32_t>(handle)));
  EXPECT_TRUE(main.Native().HasFocus());
  EXPECT_TRUE(main.HasKeyboardFocus());
  EXPECT_EQ(mCounter->mDeactivated, 0);

  // An editor of the plug-in server owned by the window counts as well.
  const Window serverEditor = MakeFocusedForeignWindow(mForeign, TX11WindowSystem::PluginServerWindowClass(), handle);
  Pump();
  EXPECT_TRUE(mSystem->IsFocusInOwnedPluginWindow(static_cast<uint32_t>(handle)));
  EXPECT_TRUE(main.HasKeyboardFocus());

  // An editor owned by nobody takes the focus away.
  const Window stray = MakeFocusedForeignWindow(mForeign, TX11WindowSystem::PluginWindowClass(), 0);
  Pump();
  // The class is right here but the owner is missing, so this editor counts as a stranger: the
  // focus is lost and the first deactivation follows.
  EXPECT_FALSE(mSystem->IsFocusInOwnedPluginWindow(static_cast<uint32_t>(handle)));
  EXPECT_FALSE(main.Native().HasFocus());
  EXPECT_FALSE(main.HasKeyboardFocus());
  EXPECT_EQ(mCounter->mDeactivated, 1);
  XDestroyWindow(mForeign, stray);
  XDestroyWindow(mForeign, serverEditor);

  // With the preference for outside editors' own keyboard access, an owned editor is another
  // program's window.
  XSetInputFocus(mDisplay, handle, RevertToParent, CurrentTime);
  Pump();
  ASSERT_TRUE(main.HasKeyboardFocus());
  // The same owned editor as at the start is focused again, and the preference alone turns the
  // outcome round, bringing the count of deactivations from 1 to 2.
  TGraphPortPrefs::Instance()->mEnableExternEditorKeyboardAccess.SetValue(true);
  XSetInputFocus(mForeign, editor, RevertToParent, CurrentTime);
  XSync(mForeign, False);
  Pump();
  EXPECT_FALSE(mSystem->IsFocusInOwnedPluginWindow(static_cast<uint32_t>(handle)));
  EXPECT_FALSE(main.HasKeyboardFocus());
  EXPECT_EQ(mCounter->mDeactivated, 2);
}

// A window's focus going to and fro between it and a plug-in editor it owns, as the focus of
// many editors in one host goes: the class and owner of the editor's window are read from the
// server once, and each focus event costs the program no more than asking where the focus went.
TEST_F(X11WindowTest, TheClassAndOwnerOfAnEditorWindowAreReadOnceForAllItsFocusEvents) {
  TX11TestWindow& main = ShowActivatedMain();
  ASSERT_TRUE(main.HasKeyboardFocus());
  const Window handle = main.Native().XWindow();
  mForeign = XOpenDisplay(mServer.DisplayName().c_str());
  const Window editor =
      MakeFocusedForeignWindow(mForeign, TX11WindowSystem::PluginServerWindowClass(), handle);
  // The first focus of the editor is handled before the counting starts, so the one reading of its
  // class and owner is not in the sum.
  Pump();
  ASSERT_TRUE(main.HasKeyboardFocus());
  unsigned long requests = 0;
  for (int round = 0; round < 10; ++round) {
    // The focus is moved over the other connection, so that these requests do not count towards
    // those of the program.
    XSetInputFocus(mForeign, handle, RevertToParent, CurrentTime);
    XSync(mForeign, False);
    // XNextRequest gives the serial number of the next request on this connection, so the
    // difference across Pump is what the program sent, with Pump's own XSync included. Ten rounds
    // of two events allow 20 x 7 = 140.
    unsigned long before = XNextRequest(mDisplay);
    Pump();
    requests += XNextRequest(mDisplay) - before;
    XSetInputFocus(mForeign, editor, RevertToParent, CurrentTime);
    XSync(mForeign, False);
    before = XNextRequest(mDisplay);
    Pump();
    requests += XNextRequest(mDisplay) - before;
    ASSERT_TRUE(main.HasKeyboardFocus()) << "round " << round;
  }
  EXPECT_EQ(mCounter->mDeactivated, 0);
  // Per focus event: where the focus went, and the watch of the editor's focus begun or ended
  // (two requests, each between the two round trips of its error trap). The reads of the
  // editor's class and owner, each trapped, came on top of that at every event.
  EXPECT_LE(requests, 20u * 7u) << "requests for 20 focus events";
}

TEST_F(X11WindowTest, APluginServerEditorInFrontDeactivatesNothing) {
  TX11TestWindow& main = ShowActivatedMain();
  ASSERT_TRUE(main.HasKeyboardFocus());
  // Delivers the posted activation of the first focus, so that the count of 1 is settled before
  // the editor appears.
  TApplicationEventQueue::Instance()->FlushEvents();
  ASSERT_EQ(mCounter->mActivated, 1);
  const Window handle = main.Native().XWindow();

  mForeign = XOpenDisplay(mServer.DisplayName().c_str());
  const Window server = MakeFocusedForeignWindow(mForeign, TX11WindowSystem::PluginServerWindowClass(), 0);
  Pump();
  EXPECT_TRUE(mSystem->IsForegroundPluginServerWindow());
  // Focus and activation part here: the editor has no owner, so the window loses the keyboard
  // focus, but with an editor of the plug-in server in front the program still counts as active.
  EXPECT_FALSE(main.HasKeyboardFocus()) << "the editor is not the window's own";
  EXPECT_EQ(mCounter->mDeactivated, 0);

  // Back while the editor is still there: no activation either.
  XSetInputFocus(mDisplay, handle, RevertToParent, CurrentTime);
  Pump();
  TApplicationEventQueue::Instance()->FlushEvents();
  EXPECT_TRUE(main.HasKeyboardFocus());
  EXPECT_EQ(mCounter->mActivated, 1);

  // Back after the editor closed: the activation is handled.
  XSetInputFocus(mForeign, server, RevertToParent, CurrentTime);
  XSync(mForeign, False);
  Pump();
  EXPECT_EQ(mCounter->mDeactivated, 0);
  // With the editor's window gone there is nothing left in front to explain the returning focus,
  // so it counts as an activation, the second, although no deactivation came before it.
  XDestroyWindow(mForeign, server);
  XSync(mForeign, False);
  XSetInputFocus(mDisplay, handle, RevertToParent, CurrentTime);
  Pump();
  TApplicationEventQueue::Instance()->FlushEvents();
  EXPECT_EQ(mCounter->mActivated, 2);

  // Any other client's window in front deactivates as always.
  const Window other = MakeFocusedForeignWindow(mForeign, "Other", 0);
  // The class alone makes the difference: this window has no owner either, like the editor before
  // it, but its class is foreign and the program is deactivated.
  Pump();
  EXPECT_FALSE(mSystem->IsForegroundPluginServerWindow());
  EXPECT_EQ(mCounter->mDeactivated, 1);
  XDestroyWindow(mForeign, other);
}
