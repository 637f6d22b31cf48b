/*
 * Reads the monitor rectangles, the desktop's work area and the dots per inch from the X server
 * and keeps them as a snapshot. The constructor fills it through Refresh, and NearestMonitor
 * answers from it without asking the server, so a display change shows only after another Refresh.
 * Where the server gives no monitors or work area, the whole screen stands in.
 */
#include "app/platform/x11/X11Screen.h"

#include "app/platform/x11/X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/extensions/Xrandr.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// _NET_WORKAREA of the current desktop; false without a window manager that sets it.
bool X11ScreenReadWorkArea(Display* display, Window root, TRectT<int>& area) {
  // With True the atom is only looked up, not created. None means that no client has ever named
  // it, so there is nothing to read.
  const Atom atom = XInternAtom(display, "_NET_WORKAREA", True);
  if (atom == None) {
    return false;
  }
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, root, atom, 0, 4, False, XA_CARDINAL, &type, &format, &count, &remaining,
                         &data) != Success) {
    return false;
  }
  const bool found = data && type == XA_CARDINAL && format == 32 && count >= 4;
  if (found) {
    const long* values = reinterpret_cast<const long*>(data);
    area = TRectT<int>(int(values[0]), int(values[1]), int(values[2]), int(values[3]));
  }
  if (data) {
    XFree(data);
  }
  // An empty area counts as not found. The output may have been written by then, so the caller
  // must replace it on false.
  return found && area.mWidth > 0 && area.mHeight > 0;
}

// The desktop's font setting wins over the physical size. Without it, a screen 1920 pixels and 508
// millimetres wide gives 1920 * 25.4 / 508 = 96. Zero means unknown.
int X11ScreenReadDpi(Display* display, int screen) {
  if (const char* resources = XResourceManagerString(display)) {
    XrmInitialize();
    if (XrmDatabase database = XrmGetStringDatabase(resources)) {
      char* type = nullptr;
      XrmValue value{};
      int dpi = 0;
      if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
        // The value belongs to the database and must be read before that is destroyed. Text that
        // is no number gives 0 and falls through to the physical size.
        dpi = int(std::lround(std::strtod(value.addr, nullptr)));
      }
      XrmDestroyDatabase(database);
      if (dpi > 0) {
        return dpi;
      }
    }
  }
  const int millimetres = DisplayWidthMM(display, screen);
  if (millimetres <= 0) {
    return 0;
  }
  return int(std::lround(DisplayWidth(display, screen) * 25.4 / millimetres));
}

}  // namespace

TX11Screen::TX11Screen(TX11Display& display) : mDisplay(display) { Refresh(); }

void TX11Screen::Refresh() {
  const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
  Display* display = mDisplay.Handle();
  const int screen = mDisplay.ScreenNumber();
  const Window root = Window(mDisplay.RootWindowId());
  const TRectT<int> rootArea(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen));

  mMonitors.clear();
  int eventBase = 0;
  int errorBase = 0;
  if (XRRQueryExtension(display, &eventBase, &errorBase)) {
    if (XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root)) {
      for (int i = 0; i < resources->ncrtc; ++i) {
        if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[i])) {
          // A controller that drives no output has no mode and is skipped.
          if (crtc->mode != None && crtc->width > 0 && crtc->height > 0) {
            mMonitors.emplace_back(crtc->x, crtc->y, int(crtc->width), int(crtc->height));
          }
          XRRFreeCrtcInfo(crtc);
        }
      }
      XRRFreeScreenResources(resources);
    }
  }
  // The list is never left empty; NearestMonitor relies on this when it takes the first entry.
  if (mMonitors.empty()) {
    mMonitors.push_back(rootArea);
  }
  if (!X11ScreenReadWorkArea(display, root, mWorkArea)) {
    mWorkArea = rootArea;
  }
  mDpi = X11ScreenReadDpi(display, screen);
}

TScreen::TMonitor TX11Screen::NearestMonitor(const TPointT<int>& point) const {
  const TRectT<int>* nearest = &mMonitors.front();
  long long best = LLONG_MAX;
  for (const TRectT<int>& monitor : mMonitors) {
    // The distance is 0 inside the monitor and otherwise counts to its last pixel: for a monitor
    // at 0 with width 1920, x 1919 gives 0 and x 1920 gives 1. On a tie the earlier monitor wins.
    const long long dx = point.mX < monitor.mX ? monitor.mX - point.mX
                         : point.mX >= monitor.mX + monitor.mWidth ? point.mX - (monitor.mX + monitor.mWidth - 1)
                                                                   : 0;
    const long long dy = point.mY < monitor.mY ? monitor.mY - point.mY
                         : point.mY >= monitor.mY + monitor.mHeight ? point.mY - (monitor.mY + monitor.mHeight - 1)
                                                                    : 0;
    const long long distance = dx * dx + dy * dy;
    if (distance < best) {
      best = distance;
      nearest = &monitor;
    }
  }
  // The panels of the desktop's work area cut every monitor they overlap.
  TRectT<int> work = *nearest;
  if (work.Intersects(mWorkArea)) {
    work.Intersect(mWorkArea);
  }
  return TMonitor{*nearest, work};
}
