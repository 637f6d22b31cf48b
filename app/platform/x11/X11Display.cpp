/*
 * Keeps one X11 connection for the whole process, counted by its users, and offers a scoped trap
 * for X errors. The first Acquire opens the connection and reads its visual format; the Release
 * that brings the count to zero runs the closing hook and closes it. The trap swaps Xlib's
 * process-wide error handler, and its state sits in globals, so whoever uses one holds Lock() for
 * its whole life.
 */
#include "app/platform/x11/X11Display.h"

#include "base/core/LogEntry.h"
#include "base/text/String.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <atomic>
#include <cstdlib>

namespace {

TX11Display* gX11Display = nullptr;
int gX11DisplayUsers = 0;
bool gX11OpenFailureLogged = false;
std::atomic<TX11ConnectionClosingHook> gX11ConnectionClosingHook{nullptr};

// The trap that is catching errors now (the connection's lock serialises traps), the handler
// it replaced and the first error it caught.
_XDisplay* gX11TrapDisplay = nullptr;
XErrorHandler gX11PreviousHandler = nullptr;
int gX11TrappedError = 0;

// The handler serves every connection in the process, so errors of other displays go on to the
// previous handler. Just the first error is kept, since later ones often follow from it.
int X11TrapHandler(Display* display, XErrorEvent* event) {
  if (display == gX11TrapDisplay) {
    if (gX11TrappedError == 0) {
      gX11TrappedError = event->error_code;
    }
    return 0;
  }
  return gX11PreviousHandler ? gX11PreviousHandler(display, event) : 0;
}

TX11VisualFormat X11ReadVisualFormat(Display* display, int screen) {
  TX11VisualFormat format;
  Visual* visual = DefaultVisual(display, screen);
  format.mVisual = visual;
  format.mDepth = DefaultDepth(display, screen);
  format.mRedMask = uint32_t(visual->red_mask);
  format.mGreenMask = uint32_t(visual->green_mask);
  format.mBlueMask = uint32_t(visual->blue_mask);
  int count = 0;
  if (XPixmapFormatValues* formats = XListPixmapFormats(display, &count)) {
    for (int i = 0; i < count; ++i) {
      // Depth and storage size differ: a depth of 24 listed with 32 bits per pixel gives 32 here.
      if (formats[i].depth == format.mDepth) {
        format.mBitsPerPixel = formats[i].bits_per_pixel;
      }
    }
    XFree(formats);
  }
  return format;
}

}  // namespace

// Recursive, so code that already holds it, such as a closing hook run from Release, can take it
// again.
std::recursive_mutex& TX11Display::Lock() {
  static std::recursive_mutex mutex;
  return mutex;
}

// Each non-null result needs one Release. A null result adds no user and must not be released; the
// next call tries to open again, but the failure is logged once until ForgetOpenFailure.
TX11Display* TX11Display::Acquire() {
  const std::lock_guard<std::recursive_mutex> lock(Lock());
  if (gX11Display) {
    ++gX11DisplayUsers;
    return gX11Display;
  }
  const char* name = std::getenv("DISPLAY");
  Display* display = (name && name[0]) ? XOpenDisplay(name) : nullptr;
  if (!display) {
    if (!gX11OpenFailureLogged) {
      gX11OpenFailureLogged = true;
      WriteLogEntry(TString(u"GraphPort"), TString(u"No X11 display: the editor cannot be shown"));
    }
    return nullptr;
  }
  gX11Display = new TX11Display(display);
  gX11DisplayUsers = 1;
  return gX11Display;
}

void TX11Display::Release() {
  const std::lock_guard<std::recursive_mutex> lock(Lock());
  if (gX11Display && --gX11DisplayUsers == 0) {
    delete gX11Display;
    gX11Display = nullptr;
  }
}

// Adds no user: the pointer is good only while somebody's Acquire is still open.
TX11Display* TX11Display::Current() { return gX11Display; }

void TX11Display::ForgetOpenFailure() { gX11OpenFailureLogged = false; }

TX11Display::TX11Display(_XDisplay* display) : mDisplay(display), mScreen(DefaultScreen(display)) {
  mVisualFormat = X11ReadVisualFormat(display, mScreen);
  int major = 0;
  int minor = 0;
  Bool pixmaps = False;
  // Tells that the server has the extension, not that a segment can be attached; a remote server
  // may still refuse.
  mHasSharedMemory = XShmQueryVersion(display, &major, &minor, &pixmaps) == True;
}

TX11Display::~TX11Display() {
  if (const TX11ConnectionClosingHook hook = gX11ConnectionClosingHook.load(std::memory_order_acquire)) {
    // Runs before the close, so the hook can still send requests.
    hook(mDisplay);
  }
  XCloseDisplay(mDisplay);
}

void SetX11ConnectionClosingHook(TX11ConnectionClosingHook hook) {
  gX11ConnectionClosingHook.store(hook, std::memory_order_release);
}

unsigned long TX11Display::RootWindowId() const { return RootWindow(mDisplay, mScreen); }

bool TX11Display::RereadVisual() {
  const TX11VisualFormat format = X11ReadVisualFormat(mDisplay, mScreen);
  const bool changed = !(format == mVisualFormat);
  mVisualFormat = format;
  return changed;
}

TX11ErrorTrap::TX11ErrorTrap(_XDisplay* display) : mDisplay(display) {
  // Flushes out errors of earlier requests, so they reach the old handler and are not taken for
  // the trap's own.
  XSync(display, False);
  gX11TrapDisplay = display;
  gX11TrappedError = 0;
  gX11PreviousHandler = XSetErrorHandler(&X11TrapHandler);
}

// The sync brings in late errors before the handler is restored. Further calls only return the
// code, which the next trap resets to 0.
int TX11ErrorTrap::Finish() {
  if (!mFinished) {
    mFinished = true;
    XSync(mDisplay, False);
    XSetErrorHandler(gX11PreviousHandler);
    gX11PreviousHandler = nullptr;
    gX11TrapDisplay = nullptr;
  }
  return gX11TrappedError;
}

TX11ErrorTrap::~TX11ErrorTrap() { Finish(); }
