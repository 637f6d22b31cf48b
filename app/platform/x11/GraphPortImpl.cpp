/*
 * Puts software surfaces on X11 windows and switches the main window between windowed and
 * fullscreen. The constructor acquires the shared display connection, and ReleaseDisplay gives it
 * back exactly once. Both blits turn their rectangles into pixels and meet in PresentRects, which
 * sends each through PutRect by shared memory or through the socket. The connection may be
 * missing: surfaces can then still be made, but nothing is presented. X calls that draw or send
 * run under the display's lock.
 */
#include "app/platform/x11/GraphPortImpl.h"

#include "app/application/Application.h"
#include "app/events/ApplicationEventQueue.h"
#include "app/events/ApplicationEvents.h"
#include "app/graphics/port/DirtyRects.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/graphics/port/ScreenGeometry.h"
#include "app/graphics/surface/PixelCopySurface.h"
#include "app/platform/x11/SurfaceImpl.h"
#include "app/platform/x11/X11Display.h"
#include "app/platform/x11/X11Screen.h"
#include "app/windows/PresentableWindow.h"
#include "app/windows/Window.h"
#include "app/windows/WindowImpl.h"
#include "base/core/LogEntry.h"
#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <string>

namespace {

void GraphPortImplLog(const TString& text) { WriteLogEntry(TString(u"GraphPort"), text); }

// Indexed by the X protocol's core error codes, so the order must stay: code 11 is BadAlloc.
constexpr const char16_t* kX11ErrorNames[] = {
    u"Success",      u"BadRequest", u"BadValue", u"BadWindow",   u"BadPixmap",         u"BadAtom",
    u"BadCursor",    u"BadFont",    u"BadMatch", u"BadDrawable", u"BadAccess",         u"BadAlloc",
    u"BadColor",     u"BadGC",      u"BadIDChoice", u"BadName",  u"BadLength",         u"BadImplementation",
};

// Without preferences the answer is true, which keeps presentation on the plain put.
bool GraphPortImplCompatibilityMode() {
  const TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  return !prefs || prefs->mCompatibilityBlitMode.Value();
}

bool GraphPortImplApplicationStarted() {
  const TApplication* application = GetApplication();
  return application && application->HasStarted();
}

// Without a queue the event goes nowhere and keeps the state it was made with.
void GraphPortImplSend(TApplicationEvent* event) {
  if (TApplicationEventQueue* queue = TApplicationEventQueue::Instance()) {
    queue->SendEvent(event);
  }
}

// What presents a window: the window itself when it implements the presentation, else its
// native window (the window system's windows do); null when neither does.
const TPresentableWindow* GraphPortImplPresentable(const TWindow* window) {
  if (!window) {
    return nullptr;
  }
  if (const auto* own = dynamic_cast<const TPresentableWindow*>(window)) {
    return own;
  }
  // A cast from null gives null, so a window without a native window is covered as well.
  return dynamic_cast<const TPresentableWindow*>(window->NativeWindow());
}

}  // namespace

TGraphPortImpl::TGraphPortImpl() {
  mDisplay = TX11Display::Acquire();
  // A screen that is already installed, such as a test's fake, is left in place; mScreen then
  // stays null and there is nothing to uninstall later.
  if (mDisplay && !InstalledScreen()) {
    mScreen = new TX11Screen(*mDisplay);
    InstallScreen(mScreen);
  }
}

TGraphPortImpl::~TGraphPortImpl() { ReleaseDisplay(); }

_XDisplay* TGraphPortImpl::Display() const { return mDisplay ? mDisplay->Handle() : nullptr; }

TString TGraphPortImpl::X11ErrorName(int code) {
  // Extensions number their errors from 128 upwards, so these come out as a number: code 128 gives
  // "error 128".
  if (code >= 0 && code < int(std::size(kX11ErrorNames))) {
    return TString(kX11ErrorNames[code]);
  }
  return TString(("error " + std::to_string(code)).c_str(), TString::kEncodingUtf8);
}

void TGraphPortImpl::ReleaseDisplay() {
  // The null pointer marks the connection as given back. The destructor can therefore follow an
  // explicit release without releasing twice.
  if (!mDisplay) {
    return;
  }
  GraphPortImplLog(TString(u"Releasing the display..."));
  mOpen = false;
  mWindowMode = kNoWindowMode;
  if (mScreen) {
    // Only this port's own screen is uninstalled; one installed since by someone else stays. The
    // pointer has to be withdrawn before the object is deleted.
    if (InstalledScreen() == mScreen) {
      InstallScreen(nullptr);
    }
    delete mScreen;
    mScreen = nullptr;
  }
  // The connection goes last, because the screen deleted above was built on a reference to it.
  mDisplay = nullptr;
  TX11Display::Release();
}

TPtr<TSurface> TGraphPortImpl::CreateSurface(const TPointT<int>& size) {
  const TX11VisualFormat* visual = mDisplay ? &mDisplay->VisualFormat() : nullptr;
  // Back buffers are presented every frame: shared memory spares the copy through the socket.
  return TPtr<TSurface>(new TSurfaceImpl(size, visual, TSurfaceImpl::kSharedMemoryWhenOffered));
}

TPtr<TSurface> TGraphPortImpl::CreateOffscreenSurface(const TPointT<int>& size, int, TLostCallback lostCallback) {
  // Zero sizes pass; only negative ones are refused, with both numbers in the message.
  if (size.mX < 0 || size.mY < 0) {
    throw TReadableException(FormatWithStrings2(
        TString(u"Internal Error: Failed to create an offscreen surface with size %s,%s"),
        TString(std::to_string(size.mX).c_str(), TString::kEncodingUtf8),
        TString(std::to_string(size.mY).c_str(), TString::kEncodingUtf8)));
  }
  const TX11VisualFormat* visual = mDisplay ? &mDisplay->VisualFormat() : nullptr;
  TPtr<TSurface> surface(new TSurfaceImpl(size, visual, TSurfaceImpl::kHeapMemory));
  // The surface must be locked before Fill can write its pixels.
  if (!surface->MarkOffscreen() || !surface->Lock()) {
    throw TReadableException(TString(u"Internal Error: Failed to lock an offscreen surface"));
  }
  surface->Fill(TColor(0, 0, 0));
  surface->SetLostCallback(std::move(lostCallback));
  return surface;
}

// The screen is refreshed on each change, the surfaces are restored only when RereadVisual returns
// true, since their pixels must follow the visual's format.
void TGraphPortImpl::OnDisplayChanged() {
  TPixelCopyGraphPort::OnDisplayChanged();
  if (!mDisplay) {
    return;
  }
  if (mScreen) {
    mScreen->Refresh();
  }
  if (mDisplay->RereadVisual()) {
    TSurfaceImpl::RestoreAllSurfaces(&mDisplay->VisualFormat());
  }
}

// Read for each presentation, so a change of the preference takes effect with the next one.
bool TGraphPortImpl::UsesDirectPath(const TSurfaceImpl& surface) const {
  return !GraphPortImplCompatibilityMode() && surface.IsSharedMemory();
}

// Returns Success once the request is handed to Xlib. The server's own errors arrive later and are
// picked up by the error trap in PresentRects. The caller holds the display's lock and has checked
// mDisplay.
int TGraphPortImpl::PutRect(unsigned long window, TSurfaceImpl& surface, const TRectT<int>& source,
                            const TPointT<int>& destination, bool sharedMemory) {
  XImage* image = surface.Image();
  if (!image) {
    return BadImplementation;
  }
  ::Display* display = mDisplay->Handle();
  GC gc = DefaultGC(display, mDisplay->ScreenNumber());
  if (sharedMemory) {
    // The final False asks for no completion event; the round trip at the end of PresentRects
    // tells instead when the server is done.
    XShmPutImage(display, Window(window), gc, image, source.mX, source.mY, destination.mX, destination.mY,
                 unsigned(source.mWidth), unsigned(source.mHeight), False);
  } else {
    XPutImage(display, Window(window), gc, image, source.mX, source.mY, destination.mX, destination.mY,
              unsigned(source.mWidth), unsigned(source.mHeight));
  }
  return Success;
}

// The rectangles are pixels of the surface; the offset leads from there to the window's pixels.
void TGraphPortImpl::PresentRects(const TPresentableWindow& window, TSurfaceImpl& surface,
                                  const std::deque<TRectT<int>>& rects, const TPointT<int>& offset) {
  // Reset first, so that an early return reads as nothing presented rather than as the previous
  // frame.
  mLastPresentPath = kNotPresented;
  mLastPresentRectCount = 0;
  const unsigned long windowId = window.PresentationWindowId();
  if (rects.empty() || !mDisplay || windowId == 0) {
    return;
  }
  // Held until the trap has finished: Xlib's error handler is process-wide, so another thread's
  // requests could otherwise have their errors counted here. The trap is declared after the lock
  // and so is destroyed before it is released.
  const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
  const bool sharedMemory = UsesDirectPath(surface);
  TX11ErrorTrap trap(mDisplay->Handle());
  for (const TRectT<int>& rect : rects) {
    int result = Success;
    for (int attempt = 0; attempt <= kMaxPutRetries; ++attempt) {
      result = PutRect(windowId, surface, rect, {rect.mX + offset.mX, rect.mY + offset.mY}, sharedMemory);
      if (result != BadAlloc) {
        break;
      }
    }
    // A surface without an image is reported here; the failure costs this rectangle only and the
    // loop goes on.
    if (result != Success) {
      GraphPortImplLog(TString(u"Putting an image FAILED (") + X11ErrorName(result) + TString(u")"));
      continue;
    }
    // Counts the rectangles handed to Xlib, before the server has answered.
    ++mLastPresentRectCount;
  }
  // One round trip per frame: the shared segment may be drawn into again once the server
  // has read it.
  const int error = trap.Finish();
  if (error != Success) {
    GraphPortImplLog(TString(u"Putting an image FAILED (") + X11ErrorName(error) + TString(u")"));
  }
  mLastPresentPath = sharedMemory ? kSharedMemoryPut : kPlainPut;
}

// The rectangles come in the window's units, while the dirty scanlines and the back buffer count
// pixels.
void TGraphPortImpl::BlitDirtyRects(TWindow& window, const std::vector<TRectT<int>>& rects) {
  if (rects.empty()) {
    return;
  }
  const auto* target = GraphPortImplPresentable(&window);
  auto* surface = target ? dynamic_cast<TSurfaceImpl*>(target->BackBufferSurface()) : nullptr;
  if (!surface) {
    return;
  }
  const TPointT<int> size = surface->Size();
  TDirtyScanlines dirty({0, 0, size.mX, size.mY});
  for (const TRectT<int>& rect : rects) {
    dirty.AddRect(RectToPixelsByRatio(rect, target->PresentationScaleRatio()));
  }
  std::deque<TRectT<int>> collected;
  dirty.CollectRects(collected);
  // The back buffer and the window share their origin, so there is no offset.
  PresentRects(*target, *surface, collected, {0, 0});
}

void TGraphPortImpl::BlitToWindow(TWindow& window, const TPointT<int>& position, TSurface& surface,
                                  const TRectT<int>& sourceRect) {
  const auto* target = GraphPortImplPresentable(&window);
  auto* source = dynamic_cast<TSurfaceImpl*>(&surface);
  if (!target || !source || !target->IsPresentationShown()) {
    return;
  }
  // Two ratios are in play: the window's for where the image lands, the surface's for what is
  // read. Their results can differ in size although both start from sourceRect.
  const TRatio windowRatio = target->PresentationScaleRatio();
  const TRectT<int> destination = RectToPixelsByRatio(
      {position.mX, position.mY, sourceRect.mWidth, sourceRect.mHeight}, windowRatio);
  TRectT<int> sourcePixels = RectToPixelsByRatio(sourceRect, source->ScaleRatio());
  sourcePixels.Intersect({0, 0, source->Size().mX, source->Size().mY});
  if (destination.IsEmpty() || sourcePixels.IsEmpty()) {
    return;
  }
  // Equal sizes need no scaling. The offset moves the source to its place: with source x 10 and
  // destination x 100 it is 90, and PresentRects puts the pixels at 100.
  if (destination.mWidth == sourcePixels.mWidth && destination.mHeight == sourcePixels.mHeight) {
    PresentRects(*target, *source, {sourcePixels},
                 {destination.mX - sourcePixels.mX, destination.mY - sourcePixels.mY});
    return;
  }
  // The window's pixels differ from the surface's: stretched here, then put as it is.
  const TPtr<TSurfaceImpl> stretched(new TSurfaceImpl({destination.mWidth, destination.mHeight},
                                                      mDisplay ? &mDisplay->VisualFormat() : nullptr,
                                                      TSurfaceImpl::kHeapMemory));
  stretched->DeviceStretchBlit({0, 0, destination.mWidth, destination.mHeight}, *source, sourcePixels, false);
  // The stretched copy starts at its own origin, so the destination itself is the offset.
  PresentRects(*target, *stretched, {TRectT<int>(0, 0, destination.mWidth, destination.mHeight)},
               {destination.mX, destination.mY});
}

void TGraphPortImpl::SetWindowMode(int mode) {
  // The plug-in has no main window of its own: there is nothing to switch.
  if (!mMainWindow) {
    return;
  }
  const auto* target = GraphPortImplPresentable(mMainWindow.Get());
  // Decided before the comparison with the current mode: a second fullscreen request for a window
  // that cannot be resized is then no change and returns quietly.
  if (mode == kFullscreen && (!target || !target->IsPresentationResizable())) {
    GraphPortImplLog(TString(u"Enforce running windowed"));
    mode = kWindowed;
  }
  if (mode == mWindowMode) {
    return;
  }
  // Asked once, so the events before and after the switch are sent as a pair or not at all.
  const bool started = GraphPortImplApplicationStarted();
  if (started) {
    // The pointer keeps the event alive past the send, so that a listener's veto can be read from
    // it.
    TPtr<TBeforeSwitchingWindowedModeEvent> before(new TBeforeSwitchingWindowedModeEvent());
    GraphPortImplSend(before.Get());
    if (before->mCancel) {
      return;
    }
  }
  // While the switch is under way the port counts as closed and without a mode; a cancelled switch
  // has returned before this and leaves both as they were.
  mWindowMode = kNoWindowMode;
  mOpen = false;
  if (mode == kWindowed) {
    GraphPortImplLog(TString(u"Initializing in WindowedMode"));
    InitWindowedMode();
  } else if (mode == kFullscreen) {
    GraphPortImplLog(TString(u"Initializing in FullscreenMode"));
    InitFullscreenMode();
  }
  GraphPortImplLog(TString(u"Successfully initialized"));
  mWindowMode = mode;
  mOpen = true;
  if (started) {
    TPtr<TAfterSwitchingWindowedModeEvent> after(new TAfterSwitchingWindowedModeEvent());
    GraphPortImplSend(after.Get());
  }
}

// Undoes InitFullscreenMode in reverse order: first the override, then the window manager's state.
void TGraphPortImpl::InitWindowedMode() {
  mWindowMode = kWindowed;
  SetFullscreenOverride(false, TRectT<int>());
  SetNetWmFullscreen(false);
}

void TGraphPortImpl::InitFullscreenMode() {
  mWindowMode = kFullscreen;
  const TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  // The preference holds a point that picks the monitor; without preferences the point 0,0 does.
  const TRectT<int> area = GetMonitorRect(prefs ? prefs->mFullScreenMonitorMatchPos.Value() : TPointT<int>(0, 0));
  SetNetWmFullscreen(true);
  SetFullscreenOverride(true, area);
}

// Without a connection or a native window there is nobody to ask, and the mode switch goes on
// regardless.
void TGraphPortImpl::SetNetWmFullscreen(bool fullscreen) {
  const auto* target = GraphPortImplPresentable(mMainWindow.Get());
  if (!mDisplay || !target || target->PresentationWindowId() == 0) {
    return;
  }
  const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
  ::Display* display = mDisplay->Handle();
  // The window manager's protocol: a client message to the root window names the change.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = Window(target->PresentationWindowId());
  event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = fullscreen ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
  event.xclient.data.l[1] = long(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
  // The message can name two states at once; zero means there is no second one.
  event.xclient.data.l[2] = 0;
  event.xclient.data.l[3] = 1;  // a normal application
  // The window manager listens on the root window with these masks, so the event has to be sent
  // with them to reach it.
  XSendEvent(display, Window(mDisplay->RootWindowId()), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
  // No reply is awaited, so the request is pushed out here instead of lying in Xlib's buffer until
  // a later call.
  XFlush(display);
}

void RegisterGraphPort() { TGraphPort::CreateInstanceOf<TGraphPortImpl>()->OnCreated(); }
