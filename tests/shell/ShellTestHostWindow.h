#pragma once

// An Xvfb of the test's own with a host's top-level window on it, for editors opened inside the
// test process. Started before the first shell (the instance opens its X connection when it is
// made) and ended after the last one: the server must outlive every connection to it.
// Include after gtest: Xlib's macros would break it.

#include "tests/support/XvfbServer.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>

struct TShellTestHostWindow {
  ~TShellTestHostWindow() { Stop(); }

  // False (the test skips with Failure) without a server or a connection.
  bool Start(int width, int height) {
    mServer = std::make_unique<TXvfbServer>(width + 200, height + 100, 24);
    if (!mServer->IsRunning()) {
      return false;
    }
    mDisplay = XOpenDisplay(mServer->DisplayName().c_str());
    if (!mDisplay) {
      return false;
    }
    mWindow = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, unsigned(width), unsigned(height), 0,
                                  0, 0);
    XMapWindow(mDisplay, mWindow);
    XSync(mDisplay, False);
    return true;
  }
  // Closes the connection and ends the server (after the shells).
  void Stop() {
    if (mDisplay) {
      XCloseDisplay(mDisplay);
      mDisplay = nullptr;
    }
    mServer.reset();
  }
  std::string Failure() const { return mServer ? mServer->Failure() : std::string(); }
  void* WindowPointer() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(mWindow)); }

  std::unique_ptr<TXvfbServer> mServer;
  Display* mDisplay = nullptr;
  Window mWindow = 0;
};
