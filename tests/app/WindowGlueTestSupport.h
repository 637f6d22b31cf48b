#pragma once

// The host window glue's tests: an Xvfb of the test's own without a window manager, the X11
// window system over a connection to it, and a small "host" on a second connection with a
// top-level window and a child that the host hands to the editor. X errors that no trap of
// the program caught are counted; a test ends with none.

// gtest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "app/events/ApplicationEventQueue.h"
#include "app/platform/HostRunLoop.h"
#include "app/platform/x11/WindowGlue.h"
#include "app/platform/x11/X11Window.h"
#include "app/platform/x11/X11WindowSystem.h"
#include "app/windows/WinKeyboardHandler.h"
#include "app/windows/Window.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/base/ThreadSystemFixture.h"
#include "tests/support/XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

// The editor's window: records the keys that reach it and draws its dirty rectangles red.
class TGlueTestEditor : public TWindow {
public:
  TGlueTestEditor() : TWindow(nullptr, kEmbeddedWindow) {}

  std::vector<TRectT<int>> CollectDirtyRects() override {
    std::vector<TRectT<int>> dirty = std::exchange(mDirty, {});
    for (const TRectT<int>& rect : dirty) {
      Surface()->FillRect(rect, TColor(255, 0, 0), 1.0f);
    }
    return dirty;
  }

  TX11Window& Native() const { return static_cast<TX11Window&>(*NativeWindow()); }
  Window XWindow() const { return Native().XWindow(); }

  std::vector<TRectT<int>> mDirty;
};

// A host's run loop that records what is registered and runs it when the test says so.
class TFakeHostRunLoop : public THostRunLoop {
public:
  bool AddFileDescriptorHandler(TFileDescriptorHandler& handler, int fileDescriptor) override {
    if (mRefusesDescriptors) return false;
    mDescriptors.push_back({&handler, fileDescriptor});
    return true;
  }
  void RemoveFileDescriptorHandler(TFileDescriptorHandler& handler) override {
    std::erase_if(mDescriptors, [&](const TDescriptor& entry) { return entry.mHandler == &handler; });
  }
  bool AddTimer(TTimerHandler& handler, uint32_t periodMilliseconds) override {
    if (mRefusesTimers) return false;
    mTimers.push_back({&handler, periodMilliseconds});
    return true;
  }
  void RemoveTimer(TTimerHandler& handler) override {
    std::erase_if(mTimers, [&](const TTimer& entry) { return entry.mHandler == &handler; });
  }

  // Calls the handlers of the descriptors that have data within the time-out; how many ran.
  int RunReadyDescriptors(int timeoutMilliseconds) {
    std::vector<pollfd> watched;
    for (const TDescriptor& entry : mDescriptors) {
      watched.push_back({entry.mDescriptor, POLLIN, 0});
    }
    if (watched.empty() || ::poll(watched.data(), watched.size(), timeoutMilliseconds) <= 0) {
      return 0;
    }
    const std::vector<TDescriptor> descriptors = mDescriptors;
    int ran = 0;
    for (std::size_t index = 0; index < descriptors.size(); ++index) {
      if (watched[index].revents & POLLIN) {
        descriptors[index].mHandler->OnFileDescriptorReady(descriptors[index].mDescriptor);
        ++ran;
      }
    }
    return ran;
  }
  // One tick of every timer.
  void FireTimers() {
    const std::vector<TTimer> timers = mTimers;
    for (const TTimer& timer : timers) {
      if (std::any_of(mTimers.begin(), mTimers.end(), [&](const TTimer& e) { return e.mHandler == timer.mHandler; })) {
        timer.mHandler->OnTimer();
      }
    }
  }
  bool IsEmpty() const { return mDescriptors.empty() && mTimers.empty(); }

  struct TDescriptor {
    TFileDescriptorHandler* mHandler;
    int mDescriptor;
  };
  struct TTimer {
    TTimerHandler* mHandler;
    uint32_t mPeriod;
  };
  std::vector<TDescriptor> mDescriptors;
  std::vector<TTimer> mTimers;
  bool mRefusesDescriptors = false;
  bool mRefusesTimers = false;
};

class WindowGlueTestBase : public AppFrameworkTest {
protected:
  void SetUp() override {
    InstallFakeScreen(std::make_unique<TFakeScreen>(std::vector<TRectT<int>>{{0, 0, 1280, 1040}}, 40, 96));
    AppFrameworkTest::SetUp();
    if (!mServer.Start()) {
      GTEST_SKIP() << mServer.Failure();
    }
    mDisplay = XOpenDisplay(mServer.DisplayName().c_str());
    mHost = XOpenDisplay(mServer.DisplayName().c_str());
    ASSERT_NE(mDisplay, nullptr);
    ASSERT_NE(mHost, nullptr);
    sEscapedErrors = 0;
    mPreviousHandler = XSetErrorHandler(&CountEscapedError);
    StartWindowing();
    mPort = &TPresentingGraphPort::Create();
    mSystem = std::make_unique<TX11WindowSystem>(mDisplay);
    mSystem->Install();
    TWinKeyboardHandler::CreateInstance();

    mHostTop = MakeHostWindow(DefaultRootWindow(mHost), 10, 10, 400, 300);
    XStoreName(mHost, mHostTop, "Test Host");
    XClassHint hint{};
    char name[] = "TestHost";
    hint.res_name = name;
    hint.res_class = name;
    XSetClassHint(mHost, mHostTop, &hint);
    mHostParent = MakeHostWindow(mHostTop, 20, 20, 300, 200);
    XMapWindow(mHost, mHostTop);
    XSync(mHost, False);
  }

  void TearDown() override {
    // The host's requests reach the server first: it orders none across connections, and one
    // still waiting for an editor's window would fail once the window is gone.
    if (mHost) {
      XSync(mHost, False);
    }
    mEditors.clear();
    if (mSystem) {
      Pump();
      TWinKeyboardHandler::DestroyInstance();
      mSystem.reset();
      TGraphPort::DestroyInstance();
    }
    if (mHost) {
      XCloseDisplay(mHost);
    }
    if (mDisplay) {
      XCloseDisplay(mDisplay);
      XSetErrorHandler(mPreviousHandler);
      EXPECT_EQ(sEscapedErrors, 0) << "X errors that no trap caught";
    }
    AppFrameworkTest::TearDown();
  }

  // A mapped window of the host's.
  Window MakeHostWindow(Window parent, int x, int y, unsigned width, unsigned height) {
    const Window window = XCreateSimpleWindow(mHost, parent, x, y, width, height, 0, 0, 0x202020);
    XMapWindow(mHost, window);
    return window;
  }

  TGlueTestEditor& MakeEditor(TPointT<int> size = {300, 200}) {
    mEditors.emplace_back(new TGlueTestEditor());
    mEditors.back()->Native().SetSize(size);
    return *mEditors.back();
  }

  void Pump() {
    XSync(mHost, False);
    XSync(mDisplay, False);
    while (mSystem->DispatchOneMessage()) {
    }
  }

  Window ParentOf(Window window) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(mDisplay, window, &root, &parent, &children, &count)) {
      return 0;
    }
    if (children) XFree(children);
    return parent;
  }
  bool IsMappedAndViewable(Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(mDisplay, window, &attributes) && attributes.map_state == IsViewable;
  }
  TPointT<int> SizeOf(Display* display, Window window) {
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth);
    return {static_cast<int>(width), static_cast<int>(height)};
  }
  Window Focus() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(mDisplay, &focus, &revert);
    return focus;
  }

  static int CountEscapedError(Display*, XErrorEvent*) {
    ++sEscapedErrors;
    return 0;
  }

  TXvfbServer mServer;
  Display* mDisplay = nullptr;
  Display* mHost = nullptr;
  Window mHostTop = 0;
  Window mHostParent = 0;
  std::unique_ptr<TX11WindowSystem> mSystem;
  TPresentingGraphPort* mPort = nullptr;
  std::vector<TPtr<TGlueTestEditor>> mEditors;
  XErrorHandler mPreviousHandler = nullptr;
  static inline std::atomic<int> sEscapedErrors{0};
};
