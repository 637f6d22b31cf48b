#include "app/platform/x11/WindowGlue.h"

#include "app/application/Application.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/platform/HostRunLoop.h"
#include "app/platform/x11/X11Display.h"
#include "app/platform/x11/X11Window.h"
#include "app/platform/x11/X11WindowSystem.h"
#include "app/windows/WinKeyboardHandler.h"
#include "app/windows/Window.h"
#include "base/core/LogEntry.h"
#include "base/globals/GlobalStorage.h"
#include "base/system/Clock.h"
#include "base/system/OperatingSystem.h"
#include "base/text/Formatting.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

void WindowGlueLog(const char16_t* text) { WriteLogEntry(TString(u"GraphPort"), TString(text)); }

// The XEmbed protocol's messages and flags.
constexpr long kWindowGlueXEmbedVersion = 0;
constexpr long kWindowGlueXEmbedMapped = 1;
constexpr long kWindowGlueXEmbedEmbeddedNotify = 0;
constexpr long kWindowGlueXEmbedRequestFocus = 3;

// Deeper window trees than this are not a host's: the climb gives up.
constexpr int kWindowGlueMaxClimb = 64;

// The process's glues and the frames they watch. Every instance's glues are here, and the
// shell's idle timer may run frames beside the host's GUI thread: guarded by the display lock.
struct TWindowGlueRegistry {
  std::vector<TWindowGlueImpl*> mGlues;
  std::unordered_map<unsigned long, TWindowGlueImpl*> mFrames;
};

TWindowGlueRegistry& WindowGlueRegistry() {
  // Never destroyed: a host may close an editor from a static destructor.
  static TWindowGlueRegistry* const registry = new TWindowGlueRegistry();
  return *registry;
}

std::string WindowGlueWindowName(Display* display, Window window) {
  std::string name;
  TX11ErrorTrap trap(display);
  char* fetched = nullptr;
  if (XFetchName(display, window, &fetched) && fetched) {
    name = fetched;
  }
  if (fetched) {
    XFree(fetched);
  }
  trap.Finish();
  return name;
}

}  // namespace

// ---- what the glue registers with the window system and the host's run loop

class TWindowGlueImpl::TEventWatch : public TX11WindowSystem::TEventObserver {
public:
  explicit TEventWatch(TWindowGlueImpl& glue) : mGlue(glue) {}
  void ObserveEvent(const XEvent& event) override { mGlue.ObserveEvent(event); }

private:
  TWindowGlueImpl& mGlue;
};

class TWindowGlueImpl::TRunLoopHandlers : public THostRunLoop::TFileDescriptorHandler,
                                          public THostRunLoop::TTimerHandler {
public:
  explicit TRunLoopHandlers(TWindowGlueImpl& glue) : mGlue(glue) {}
  // Nothing of this object is touched after the glue's call: the frame may detach the loop.
  void OnFileDescriptorReady(int) override { mGlue.PumpEvents(); }
  void OnTimer() override { mGlue.RunFrame(); }

private:
  TWindowGlueImpl& mGlue;
};

// ---- attaching

TWindowGlueImpl::TWindowGlueImpl(TWindow& window, unsigned long hostParent, bool keyboardFlag, uint32_t hookRequest)
    : mInstanceContext(CurrentGlobalStorageIndex()),
      mHostParent(hostParent),
      mHookRequest(hookRequest),
      mKeyboardFlag(keyboardFlag),
      mWindow(&window) {
  const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
  WindowGlueRegistry().mGlues.push_back(this);
  Attach();
}

TX11Window* TWindowGlueImpl::Native() const {
  TWindow* window = mWindow.Get();
  return window ? dynamic_cast<TX11Window*>(window->NativeWindow()) : nullptr;
}

void TWindowGlueImpl::Attach() {
  TX11Window* native = Native();
  if (!native || !native->HasHandle()) {
    // No window system (no display, logged where the connection failed): nothing to show.
    return;
  }
  mSystem = &native->System();
  if (mHostParent == 0 || !FindFrame()) {
    WindowGlueLog(u"Host provides no valid window parent ptr for editor");
    return;
  }
  mEditorWindow = native->XWindow();
  LogFrame();
  WatchFrame();
  // The keyboard hook request (kHookKeyboardMessages) has no X11 counterpart: keys reach the
  // editor only while it holds the focus.
  mEventWatch = std::make_unique<TEventWatch>(*this);
  mSystem->AddEventObserver(mEventWatch.get());
  mAttached = true;
  Embed();
}

bool TWindowGlueImpl::FindFrame() {
  Display* display = mSystem->XDisplay();
  TX11ErrorTrap trap(display);
  XWindowAttributes attributes{};
  bool valid = XGetWindowAttributes(display, mHostParent, &attributes) != 0;
  Window current = mHostParent;
  for (int climb = 0; valid && climb < kWindowGlueMaxClimb; ++climb) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, current, &root, &parent, &children, &count)) {
      valid = false;
      break;
    }
    if (children) {
      XFree(children);
    }
    if (parent == 0 || parent == root) {
      break;
    }
    current = parent;
  }
  if (trap.Finish() != 0 || !valid) {
    return false;
  }
  mFrameWindow = current;
  return true;
}

void TWindowGlueImpl::LogFrame() {
  const std::string name = WindowGlueWindowName(mSystem->XDisplay(), mFrameWindow);
  const std::string className = mSystem->ClassNameOf(mFrameWindow);
  WriteLogEntry(TString(u"GraphPort"),
                FormatWithStrings2(TString(u"Attaching to window '%s' (class '%s')..."),
                                   TString(name.c_str(), TString::kEncodingUtf8),
                                   TString(className.c_str(), TString::kEncodingUtf8)));
}

void TWindowGlueImpl::WatchFrame() {
  TWindowGlueRegistry& registry = WindowGlueRegistry();
  if (registry.mFrames.count(mFrameWindow) != 0) {
    WindowGlueLog(u"FAILED to install a window subproc. Proc already installed?");
    return;
  }
  // A frame of our own already reports its focus and structure to us; selecting would
  // replace its event mask.
  if (!mSystem->Find(mFrameWindow)) {
    Display* display = mSystem->XDisplay();
    TX11ErrorTrap trap(display);
    XSelectInput(display, mFrameWindow, StructureNotifyMask | FocusChangeMask);
    if (trap.Finish() != 0) {
      return;
    }
    mSelectedFrameInput = true;
  }
  registry.mFrames[mFrameWindow] = this;
  mWatchesFrame = true;
}

void TWindowGlueImpl::Embed() {
  TX11Window& native = *Native();
  const TPointT<int> size = native.GetSize();
  native.SetEmbedded(true);
  native.SetHostParent(mHostParent);
  native.UpdateStyle(true);
  native.SetPositionAndSize({0, 0}, size);
  Display* display = mSystem->XDisplay();
  const Atom info = XInternAtom(display, "_XEMBED_INFO", False);
  long data[2] = {kWindowGlueXEmbedVersion, kWindowGlueXEmbedMapped};
  XChangeProperty(display, mEditorWindow, info, info, 32, PropModeReplace, reinterpret_cast<unsigned char*>(data), 2);
  UpdateFocusTarget(false);
  native.Show(false, mKeyboardFlag);
}

// ---- focus

void TWindowGlueImpl::UpdateFocusTarget(bool activate) {
  const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
  TX11Window* native = Native();
  if (!mAttached || !native || !native->HasHandle()) {
    return;
  }
  const TGlobalStorageScope instance(mInstanceContext);
  // Without the flag there is no target: a host window is never registered with the keyboard
  // reader, which would read the keyboard while the host has the focus.
  const Window target = mKeyboardFlag ? static_cast<Window>(native->XWindow()) : 0;
  const Window old = native->FocusTarget();
  if (old != target) {
    // The host may have destroyed its window, and the editor's with it, unknown to us yet.
    TX11ErrorTrap trap(mSystem->XDisplay());
    TWinKeyboardHandler* handler = TWinKeyboardHandler::Instance();
    TWindow* owner = native->Owner();
    if (handler && old != 0) {
      handler->RemoveWindow({owner, static_cast<uint32_t>(old), false});
    }
    native->SetFocusTarget(target);
    if (handler && target != 0) {
      handler->AddWindow({owner, static_cast<uint32_t>(target), false});
    }
    SelectKeys(target != 0);
    native->UpdateStyle(true);
    native->UpdateImeState();
    trap.Finish();
  }
  if (!activate) {
    return;
  }
  if (mKeyboardFlag) {
    TakeFocus(CurrentTime);
    return;
  }
  // Hand the keys back to the host when the editor holds them.
  Display* display = mSystem->XDisplay();
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  if (focus == mEditorWindow && !mFrameGone) {
    TX11ErrorTrap trap(display);
    XSetInputFocus(display, mFrameWindow, RevertToParent, CurrentTime);
    trap.Finish();
  }
}

void TWindowGlueImpl::SelectKeys(bool select) {
  // A key typed while the host's window has the focus goes to the window under the pointer
  // that selects keys: without the selection it travels on to the host's windows.
  Display* display = mSystem->XDisplay();
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, mEditorWindow, &attributes)) {
    const long keys = KeyPressMask | KeyReleaseMask;
    const long mask = select ? (attributes.your_event_mask | keys) : (attributes.your_event_mask & ~keys);
    if (mask != attributes.your_event_mask) {
      XSelectInput(display, mEditorWindow, mask);
    }
  }
}

void TWindowGlueImpl::TakeFocus(unsigned long time) {
  Display* display = mSystem->XDisplay();
  TX11ErrorTrap trap(display);
  // Refused (BadMatch) while the host's window is not viewable: the focus stays where it is.
  XSetInputFocus(display, mEditorWindow, RevertToParent, time);
  if (mEmbedder != 0) {
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = mEmbedder;
    request.xclient.message_type = XInternAtom(display, "_XEMBED", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = static_cast<long>(time);
    request.xclient.data.l[1] = kWindowGlueXEmbedRequestFocus;
    XSendEvent(display, mEmbedder, False, NoEventMask, &request);
  }
  trap.Finish();
}

void TWindowGlueImpl::ObserveEvent(const XEvent& event) {
  if (!mAttached) {
    return;
  }
  const TGlobalStorageScope instance(mInstanceContext);
  if (event.xany.window == mFrameWindow) {
    OnFrameEvent(event);
    return;
  }
  if (event.xany.window != mEditorWindow) {
    return;
  }
  if (event.type == ButtonPress && event.xbutton.button >= Button1 && event.xbutton.button <= Button3) {
    if (!mKeyboardFlag) {
      return;
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(mSystem->XDisplay(), &focus, &revert);
    if (focus != mEditorWindow) {
      TakeFocus(event.xbutton.time);
    }
    return;
  }
  if (event.type == ClientMessage && event.xclient.format == 32 &&
      event.xclient.message_type == XInternAtom(mSystem->XDisplay(), "_XEMBED", False) &&
      event.xclient.data.l[1] == kWindowGlueXEmbedEmbeddedNotify) {
    mEmbedder = static_cast<unsigned long>(event.xclient.data.l[3]);
  }
}

void TWindowGlueImpl::OnFrameEvent(const XEvent& event) {
  if (event.type == DestroyNotify && event.xdestroywindow.window == mFrameWindow) {
    // Every glue of the frame hears it: none touches the frame again.
    mFrameGone = true;
    if (mWatchesFrame) {
      WindowGlueRegistry().mFrames.erase(mFrameWindow);
      mWatchesFrame = false;
      mSelectedFrameInput = false;
    }
    return;
  }
  if (!mWatchesFrame || mFrameGone || event.type != FocusIn || !mKeyboardFlag) {
    return;
  }
  // The host's window took the focus from outside it (activated by the keyboard, the window
  // manager or through its decoration): the editor takes it, as a click in it would. A click
  // into the host's own windows leaves the focus to the host.
  if (event.xfocus.mode != NotifyNormal ||
      (event.xfocus.detail != NotifyNonlinear && event.xfocus.detail != NotifyNonlinearVirtual)) {
    return;
  }
  TX11Window* native = Native();
  if (!native || !native->IsShown()) {
    return;
  }
  Display* display = mSystem->XDisplay();
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  // Only while the frame still holds the focus it got: an event read late (behind other
  // instances' frames) whose focus went on meanwhile, to another host window's editor above
  // all, is history. Taking the focus back for it would send that editor's glue a focus event
  // of its own, and two glues would hand the focus to and fro for ever.
  if (focus != mFrameWindow && focus != mHostParent) {
    return;
  }
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned mask = 0;
  {
    TX11ErrorTrap trap(display);
    XQueryPointer(display, mFrameWindow, &root, &child, &rootX, &rootY, &x, &y, &mask);
    if (trap.Finish() != 0) {
      return;
    }
  }
  if ((mask & (Button1Mask | Button2Mask | Button3Mask)) != 0 && child != None) {
    return;
  }
  TakeFocus(CurrentTime);
}

// ---- sizes

void TWindowGlueImpl::ForceHostWindowSize(TPointT<int32_t> editorSize, TPointT<int32_t> requestedSize) {
  const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
  TX11Window* native = Native();
  if (!mAttached || !native || !native->HasHandle()) {
    return;
  }
  Display* display = mSystem->XDisplay();
  const auto dimension = [](int32_t value) { return static_cast<unsigned>(std::max(1, value)); };
  TX11ErrorTrap trap(display);
  XResizeWindow(display, mEditorWindow, dimension(editorSize.mX), dimension(editorSize.mY));
  // The parent keeps what it had around the editor; the windows above it are the host's own.
  Window root = 0;
  int x = 0, y = 0;
  unsigned editorWidth = 0, editorHeight = 0, parentWidth = 0, parentHeight = 0, border = 0, depth = 0;
  const bool measured =
      XGetGeometry(display, mEditorWindow, &root, &x, &y, &editorWidth, &editorHeight, &border, &depth) &&
      XGetGeometry(display, mHostParent, &root, &x, &y, &parentWidth, &parentHeight, &border, &depth);
  XResizeWindow(display, mEditorWindow, dimension(requestedSize.mX), dimension(requestedSize.mY));
  if (measured) {
    const int32_t extraWidth = static_cast<int32_t>(parentWidth) - static_cast<int32_t>(editorWidth);
    const int32_t extraHeight = static_cast<int32_t>(parentHeight) - static_cast<int32_t>(editorHeight);
    XResizeWindow(display, mHostParent, dimension(requestedSize.mX + extraWidth),
                  dimension(requestedSize.mY + extraHeight));
  }
  trap.Finish();
}

// ---- frames

void TWindowGlueImpl::PumpEvents() {
  const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
  if (!mSystem) {
    return;
  }
  // An event may close the editor and release the glue meanwhile.
  const TPtr<TWindowGlueImpl> keep(this);
  TX11WindowSystem* system = mSystem;
  const TStopwatch pumping;
  while (system->DispatchOneMessage()) {
    if (pumping.ElapsedMilliseconds() > kPendingMessagePumpMilliseconds) {
      break;
    }
  }
}

void TWindowGlueImpl::RunFrame() {
  const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
  const TPtr<TWindowGlueImpl> keep(this);
  PumpEvents();
  if (!mFrame) {
    return;
  }
  const TGlobalStorageScope instance(mInstanceContext);
  // A copy: the frame may detach the run loop.
  const TEditorFrame frame = mFrame;
  frame();
}

uint32_t TWindowGlueImpl::FramePeriodMilliseconds() {
  const float period = TApplication::FramePeriodMilliseconds(TGraphPortPrefs::Instance());
  return static_cast<uint32_t>(std::max(1.0f, std::round(period)));
}

bool TWindowGlueImpl::AttachRunLoop(THostRunLoop& loop, TEditorFrame frame) {
  DetachRunLoop();
  if (!mAttached || !mSystem) {
    return false;
  }
  const TGlobalStorageScope instance(mInstanceContext);
  auto handlers = std::make_unique<TRunLoopHandlers>(*this);
  int descriptor = -1;
  {
    const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
    descriptor = ConnectionNumber(mSystem->XDisplay());
  }
  // The host's run loop is called without the display lock: it may have locks of its own.
  if (!loop.AddFileDescriptorHandler(*handlers, descriptor)) {
    return false;
  }
  if (!loop.AddTimer(*handlers, FramePeriodMilliseconds())) {
    loop.RemoveFileDescriptorHandler(*handlers);
    return false;
  }
  mRunLoop = &loop;
  mRunLoopHandlers = std::move(handlers);
  SetEditorFrame(std::move(frame));
  return true;
}

void TWindowGlueImpl::DetachRunLoop() {
  if (mRunLoop && mRunLoopHandlers) {
    mRunLoop->RemoveTimer(*mRunLoopHandlers);
    mRunLoop->RemoveFileDescriptorHandler(*mRunLoopHandlers);
  }
  mRunLoop = nullptr;
  mRunLoopHandlers.reset();
}

void TWindowGlueImpl::SetEditorFrame(TEditorFrame frame) {
  const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
  mFrame = std::move(frame);
}

int TWindowGlueImpl::GlueCount() {
  const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
  return static_cast<int>(WindowGlueRegistry().mGlues.size());
}

// ---- detaching

TWindowGlueImpl::~TWindowGlueImpl() {
  DetachRunLoop();
  const std::lock_guard<std::recursive_mutex> lock(TX11Display::Lock());
  if (mEventWatch && mSystem) {
    mSystem->RemoveEventObserver(mEventWatch.get());
  }
  TWindowGlueRegistry& registry = WindowGlueRegistry();
  registry.mGlues.erase(std::remove(registry.mGlues.begin(), registry.mGlues.end(), this), registry.mGlues.end());
  if (mWatchesFrame) {
    registry.mFrames.erase(mFrameWindow);
    // Another editor in the same frame takes the watch over.
    const auto heir = std::find_if(registry.mGlues.begin(), registry.mGlues.end(), [this](TWindowGlueImpl* glue) {
      return glue->mAttached && !glue->mFrameGone && glue->mFrameWindow == mFrameWindow;
    });
    if (heir != registry.mGlues.end()) {
      registry.mFrames[mFrameWindow] = *heir;
      (*heir)->mWatchesFrame = true;
      (*heir)->mSelectedFrameInput = mSelectedFrameInput;
    } else if (mSelectedFrameInput && !mFrameGone && mSystem) {
      Display* display = mSystem->XDisplay();
      TX11ErrorTrap trap(display);
      XSelectInput(display, mFrameWindow, NoEventMask);
      trap.Finish();
    }
  }
}

// ---- the handle

TWindowGlue::TWindowGlue(TWindow& window, unsigned long hostParent, bool keyboardFlag, uint32_t hookRequest)
    : mImpl(new TWindowGlueImpl(window, hostParent, keyboardFlag, hookRequest)) {}

TWindowGlue::~TWindowGlue() = default;
