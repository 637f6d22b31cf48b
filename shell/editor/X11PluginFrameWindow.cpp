#include "shell/editor/X11PluginFrameWindow.h"

#include "app/events/ApplicationEvents.h"
#include "app/platform/x11/X11Window.h"
#include "app/windows/WinKeyboardHandler.h"
#include "app/windows/Window.h"
#include "app/windows/WindowImpl.h"
#include "base/core/LogEntry.h"
#include "base/text/Formatting.h"
#include "shell/editor/PluginFrameWindows.h"
#include "views/plugins/RemoteAudioPluginEditor.h"
#include "views/plugins/ThirdPartyAudioPluginEditor.h"
#include "views/plugins/ThirdPartyPluginEditorCreators.h"

#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

namespace {

uintptr_t WindowHandle(void* handle) { return reinterpret_cast<uintptr_t>(handle); }

// The strip's view window. It has no parent window: the frame loops draw the window trees of
// their own windows only, so it draws what changed at the end of every frame the program runs.
// A new UI scale lays the strip out again (its pixels stay S(20) high).
class TX11PluginFrameStripWindow : public TViewWindow {
public:
  explicit TX11PluginFrameStripWindow(std::function<void()> scaleChanged)
      : TViewWindow(nullptr, kEmbeddedWindow), mScaleChanged(std::move(scaleChanged)) {}

  int32_t HandleEvent(TApplicationEvent* event) override {
    const TPtr<TWindow> keep(this);
    const int32_t result = TViewWindow::HandleEvent(event);
    if (dynamic_cast<TEndOfFrameEvent*>(event) != nullptr) {
      Redraw();
    }
    return result;
  }
  void OnUIScaleChanged() override {
    TViewWindow::OnUIScaleChanged();
    if (mScaleChanged) {
      mScaleChanged();
    }
  }
  void ForgetScaleChanges() { mScaleChanged = nullptr; }

private:
  std::function<void()> mScaleChanged;
};

}  // namespace

template <class TRequests>
void TX11PluginFrameWindow::Trapped(const char* what, TRequests&& requests) {
  TX11WindowSystem::TErrorTrap trap(mDisplay);
  requests();
  if (trap.Finish() != 0) {
    WriteLogEntry(TString(u"PluginEditors"),
                  FormatWithStrings2(TString(u"X error while %s: %s"), TString(what), TString(trap.ErrorText().c_str())));
  }
}

TX11PluginFrameWindow::~TX11PluginFrameWindow() { Destroy(); }

int TX11PluginFrameWindow::XftDpi(Display* display) {
  const char* resources = XResourceManagerString(display);
  if (resources == nullptr) {
    return 96;
  }
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  int dpi = 96;
  char* type = nullptr;
  XrmValue value{};
  if (database != nullptr && XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
    // The resource is outside input: only a plain positive number counts.
    char* end = nullptr;
    const double parsed = std::strtod(value.addr, &end);
    if (end != value.addr && parsed >= 24.0 && parsed <= 2400.0) {
      dpi = static_cast<int>(parsed + 0.5);
    }
  }
  if (database != nullptr) {
    XrmDestroyDatabase(database);
  }
  return dpi;
}

int TX11PluginFrameWindow::StripHeight() const {
  return ScaleForDpi(TThirdPartyAudioPluginEditor::kStripHeight, mDpi);
}

bool TX11PluginFrameWindow::Create(void* parentWindow, int clientWidth, int clientHeight, bool resizable,
                                   const TString& title, TPluginFrameWindowListener* listener) {
  mSystem = dynamic_cast<TX11WindowSystem*>(InstalledNativeWindowSystem());
  if (mSystem == nullptr || mFrame != 0) {
    return false;
  }
  mDisplay = mSystem->XDisplay();
  mDpi = XftDpi(mDisplay);
  mParent = static_cast<Window>(WindowHandle(parentWindow));
  mResizable = resizable;
  mListener = listener;
  mClient = TPointT<int>(std::max(clientWidth, 1), std::max(clientHeight, 1));
  const int screen = DefaultScreen(mDisplay);
  const unsigned long black = BlackPixel(mDisplay, screen);
  TX11WindowSystem::TErrorTrap trap(mDisplay);
  mFrame = XCreateSimpleWindow(mDisplay, RootWindow(mDisplay, screen), 0, 0, mClient.mX, mClient.mY, 0, black, black);
  XSelectInput(mDisplay, mFrame, StructureNotifyMask | FocusChangeMask | EnterWindowMask | LeaveWindowMask);
  const std::string className = TX11WindowSystem::PluginWindowClass();
  const std::string name = title.ToStdString(TString::kEncodingUtf8);
  XClassHint hint{const_cast<char*>(className.c_str()), const_cast<char*>(className.c_str())};
  XSetClassHint(mDisplay, mFrame, &hint);
  XStoreName(mDisplay, mFrame, name.c_str());
  const TX11WindowSystem::TAtoms& atoms = mSystem->Atoms();
  XChangeProperty(mDisplay, mFrame, atoms.mNetWmName, atoms.mUtf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(name.c_str()), static_cast<int>(name.size()));
  const Atom utility = XInternAtom(mDisplay, "_NET_WM_WINDOW_TYPE_UTILITY", False);
  XChangeProperty(mDisplay, mFrame, atoms.mNetWmWindowType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&utility), 1);
  if (mParent != 0) {
    XSetTransientForHint(mDisplay, mFrame, mParent);
  }
  mDeleteWindow = atoms.mWmDeleteWindow;
  XSetWMProtocols(mDisplay, mFrame, &mDeleteWindow, 1);
  const int strip = StripHeight();
  mPluginWindow = XCreateSimpleWindow(mDisplay, mFrame, 0, 0, mClient.mX, std::max(mClient.mY - strip, 1), 0, black,
                                      black);
  mStrip = XCreateSimpleWindow(mDisplay, mFrame, 0, std::max(mClient.mY - strip, 0), mClient.mX, strip, 0, black,
                               black);
  // The strip holds the focus while the keyboard is the application's: the plug-in's windows
  // are no descendants of it, so no key reaches them whatever lies under the pointer. It has
  // the frame's class and owner, by which the owner's window counts itself focused. The view
  // window inside it that shows the check box and the button takes the mouse.
  XSelectInput(mDisplay, mStrip, KeyPressMask | KeyReleaseMask | FocusChangeMask);
  XSetClassHint(mDisplay, mStrip, &hint);
  if (mParent != 0) {
    XSetTransientForHint(mDisplay, mStrip, mParent);
  }
  // Wheel turns the plug-in's windows leave alone come up to the window we gave it.
  XSelectInput(mDisplay, mPluginWindow, ButtonPressMask);
  SetFixedSize(mClient.mX, mClient.mY);
  if (trap.Finish() != 0) {
    WriteLogEntry(TString(u"PluginEditors"), FormatWithString(TString(u"Failed to create the plugin window: %s"),
                                                              TString(trap.ErrorText().c_str())));
    Destroy();
    return false;
  }
  if (!CreateStripView()) {
    WriteLogEntry(TString(u"PluginEditors"), TString(u"Failed to create the plugin window's strip"));
    Destroy();
    return false;
  }
  LayOut();
  mSystem->AddEventObserver(this);
  return true;
}

bool TX11PluginFrameWindow::CreateStripView() {
  const TPtr<TX11PluginFrameStripWindow> window(new TX11PluginFrameStripWindow([this] { LayOut(); }));
  auto* native = dynamic_cast<TX11Window*>(window->NativeWindow());
  if (native == nullptr || !native->HasHandle()) {
    window->ForgetScaleChanges();
    window->DestroyNativeWindow();
    return false;
  }
  // No focus target and no key events: the keys typed with the pointer over the check box go
  // on to the strip (which reads them for the owner, or hands them to nobody).
  TWinKeyboardHandler* handler = TWinKeyboardHandler::Instance();
  if (handler != nullptr && native->FocusTarget() != 0) {
    handler->RemoveWindow({window.Get(), static_cast<uint32_t>(native->FocusTarget()), false});
  }
  native->SetFocusTarget(0);
  const Window own = native->XWindow();
  Trapped("making the plugin window's strip", [&] {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(mDisplay, own, &attributes)) {
      XSelectInput(mDisplay, own, attributes.your_event_mask & ~(KeyPressMask | KeyReleaseMask));
    }
  });
  mStripView = new TPluginFrameStripView(mListener);
  mStripView->SetScale(mDpi, window->UIScale());
  mStripView->SetKeyboardAccessShown(mKeyboardAccess);
  window->SetMainFrameView(mStripView.Get());
  native->SetEmbedded(true);
  native->SetHostParent(mStrip);
  native->UpdateStyle(true);
  mStripWindow = window.Get();
  return true;
}

void TX11PluginFrameWindow::DestroyStripView() {
  const TPtr<TViewWindow> window = mStripWindow;
  mStripWindow = nullptr;
  if (mStripView) {
    mStripView->DetachListener();
  }
  if (window) {
    static_cast<TX11PluginFrameStripWindow&>(*window).ForgetScaleChanges();
    window->SetMainFrameView(nullptr);
    if (window->HasNativeWindow()) {
      window->DestroyNativeWindow();
    }
  }
  mStripView = nullptr;
}

Window TX11PluginFrameWindow::StripViewXWindow() const {
  auto* native = mStripWindow ? dynamic_cast<TX11Window*>(mStripWindow->NativeWindow()) : nullptr;
  return native != nullptr ? native->XWindow() : 0;
}

void TX11PluginFrameWindow::RedrawStrip() {
  if (const TPtr<TViewWindow> window = mStripWindow) {
    window->Redraw();
  }
}

void* TX11PluginFrameWindow::PluginParentHandle() const {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(mPluginWindow));
}

void TX11PluginFrameWindow::SetFixedSize(int clientWidth, int clientHeight) {
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) {
    return;
  }
  if (!mResizable) {
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = clientWidth;
    hints->min_height = hints->max_height = clientHeight;
  }
  XSetWMNormalHints(mDisplay, mFrame, hints);
  XFree(hints);
}

void TX11PluginFrameWindow::SetClientSize(int clientWidth, int clientHeight) {
  if (mFrame == 0) {
    return;
  }
  mClient = TPointT<int>(std::max(clientWidth, 1), std::max(clientHeight, 1));
  SetFixedSize(mClient.mX, mClient.mY);
  XResizeWindow(mDisplay, mFrame, mClient.mX, mClient.mY);
  LayOut();
  XFlush(mDisplay);
}

void TX11PluginFrameWindow::LayOut() {
  const int strip = StripHeight();
  XMoveResizeWindow(mDisplay, mPluginWindow, 0, 0, mClient.mX, std::max(mClient.mY - strip, 1));
  XMoveResizeWindow(mDisplay, mStrip, 0, std::max(mClient.mY - strip, 0), mClient.mX, strip);
  if (mStripWindow && mStripView && mStripWindow->NativeWindow() != nullptr) {
    mStripView->SetScale(mDpi, mStripWindow->UIScale());
    mStripWindow->NativeWindow()->SetPositionAndSize({0, 0}, mStripView->UISizeCovering({mClient.mX, strip}));
  }
}

TPointT<int> TX11PluginFrameWindow::Position() const {
  if (mFrame == 0) {
    return TPointT<int>(-1, -1);
  }
  int x = 0;
  int y = 0;
  Window child = 0;
  XTranslateCoordinates(mDisplay, mFrame, DefaultRootWindow(mDisplay), 0, 0, &x, &y, &child);
  return TPointT<int>(x, y);
}

void TX11PluginFrameWindow::Move(int x, int y) {
  if (mFrame != 0) {
    XMoveWindow(mDisplay, mFrame, x, y);
    XFlush(mDisplay);
  }
}

TPointT<int> TX11PluginFrameWindow::WindowSizeForClient(int clientWidth, int clientHeight) const {
  // The window manager's decorations are not known before the window is mapped.
  return TPointT<int>(clientWidth, clientHeight);
}

TRectT<int> TX11PluginFrameWindow::WorkArea() const {
  const int screen = DefaultScreen(mDisplay);
  return TRectT<int>(0, 0, DisplayWidth(mDisplay, screen), DisplayHeight(mDisplay, screen));
}

void TX11PluginFrameWindow::Show(int x, int y, int clientWidth, int clientHeight, bool keyboardAccess) {
  if (mFrame == 0) {
    return;
  }
  mKeyboardAccess = keyboardAccess;
  mClient = TPointT<int>(std::max(clientWidth, 1), std::max(clientHeight, 1));
  SetFixedSize(mClient.mX, mClient.mY);
  XSizeHints* hints = XAllocSizeHints();
  if (hints != nullptr) {
    XGetWMNormalHints(mDisplay, mFrame, hints, &hints->flags);
    hints->flags |= USPosition;
    hints->x = x;
    hints->y = y;
    XSetWMNormalHints(mDisplay, mFrame, hints);
    XFree(hints);
  }
  XMoveResizeWindow(mDisplay, mFrame, x, y, mClient.mX, mClient.mY);
  LayOut();
  if (mStripView) {
    mStripView->SetKeyboardAccessShown(keyboardAccess);
  }
  if (const TPtr<TViewWindow> strip = mStripWindow) {
    strip->Show(false, false);
  }
  XMapSubwindows(mDisplay, mFrame);
  XMapWindow(mDisplay, mFrame);
  XFlush(mDisplay);
}

void TX11PluginFrameWindow::SetKeyboardAccessShown(bool enabled) {
  mKeyboardAccess = enabled;
  if (mStripView) {
    mStripView->SetKeyboardAccessShown(enabled);
  }
  RedrawStrip();
}

void TX11PluginFrameWindow::RegisterKeysWithOwner(bool registered) {
  TWinKeyboardHandler* handler = TWinKeyboardHandler::Instance();
  if (registered == mKeysRegistered || handler == nullptr || mStrip == 0) {
    return;
  }
  if (!registered) {
    if (TWindow* owner = mKeyOwner.Get()) {
      handler->RemoveWindow({owner, static_cast<uint32_t>(mStrip), false});
    }
    mKeyOwner = nullptr;
    mKeysRegistered = false;
    return;
  }
  for (TWindow* window : TWindow::AllWindows()) {
    auto* native = window->NativeWindow() ? dynamic_cast<TX11Window*>(window->NativeWindow()) : nullptr;
    if (native != nullptr && mParent != 0 && native->XWindow() == mParent) {
      // The strip reads its keys for the owner, the way the owner reads its own.
      const bool messages = handler->UsesWindowMessages({window, static_cast<uint32_t>(native->FocusTarget()), false});
      handler->AddWindow({window, static_cast<uint32_t>(mStrip), messages});
      mKeyOwner = window;
      mKeysRegistered = true;
      return;
    }
  }
}

void TX11PluginFrameWindow::RouteKeyboardToPlugin(bool toPlugin) {
  mKeyboardAccess = toPlugin;
  // While the keyboard is the application's, the keyboard handler reads the strip's keys for
  // the window the editor was opened from.
  RegisterKeysWithOwner(!toPlugin && mFrame != 0);
  if (mStripView) {
    mStripView->SetKeyboardAccessShown(toPlugin);
  }
  RedrawStrip();
  XWindowAttributes attributes{};
  if (mFrame == 0 || !XGetWindowAttributes(mDisplay, mFrame, &attributes) || attributes.map_state != IsViewable) {
    return;
  }
  // The plug-in's own child is what it draws into; the focus goes to the window we gave it,
  // from which the X server hands keys to the plug-in's windows below it.
  FocusRoutedWindow();
}

void TX11PluginFrameWindow::FocusRoutedWindow() {
  const Window target = mKeyboardAccess ? mPluginWindow : mStrip;
  Trapped("routing the keyboard", [&] { XSetInputFocus(mDisplay, target, RevertToParent, CurrentTime); });
}

bool TX11PluginFrameWindow::IsFocusInPluginsWindows() const {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(mDisplay, &focus, &revert);
  TX11WindowSystem::TErrorTrap trap(mDisplay);
  // Up from the focus to the window we gave the plug-in, or to the root.
  for (int depth = 0; focus != 0 && focus != PointerRoot && depth < 64; ++depth) {
    if (focus == mPluginWindow) {
      trap.Finish();
      return true;
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(mDisplay, focus, &root, &parent, &children, &count)) {
      break;
    }
    if (children != nullptr) {
      XFree(children);
    }
    if (parent == root) {
      break;
    }
    focus = parent;
  }
  trap.Finish();
  return false;
}

void TX11PluginFrameWindow::Invalidate() {
  if (mStripView) {
    mStripView->Invalidate();
  }
  RedrawStrip();
  if (mDisplay != nullptr) {
    XFlush(mDisplay);
  }
}

void TX11PluginFrameWindow::Destroy() {
  if (mFrame == 0) {
    return;
  }
  mSystem->RemoveEventObserver(this);
  RegisterKeysWithOwner(false);
  // Ours before the frame goes with the windows inside it.
  DestroyStripView();
  const Window frame = mFrame;
  mFrame = 0;
  mPluginWindow = 0;
  mStrip = 0;
  Trapped("destroying the plugin window", [&] {
    XDestroyWindow(mDisplay, frame);
    XWindowAttributes attributes{};
    if (mParent != 0 && XGetWindowAttributes(mDisplay, mParent, &attributes) && attributes.map_state == IsViewable) {
      XSetInputFocus(mDisplay, mParent, RevertToParent, CurrentTime);
    }
  });
  mListener = nullptr;
}

void TX11PluginFrameWindow::ObserveEvent(const XEvent& event) {
  if (mFrame == 0 || mListener == nullptr) {
    return;
  }
  if (event.type == ClientMessage && event.xclient.window == mFrame &&
      static_cast<Atom>(event.xclient.data.l[0]) == mDeleteWindow) {
    mListener->OnFrameCloseRequested();
  } else if (event.type == ConfigureNotify && event.xconfigure.window == mFrame) {
    if (event.xconfigure.width != mClient.mX || event.xconfigure.height != mClient.mY) {
      mClient = TPointT<int>(event.xconfigure.width, event.xconfigure.height);
      LayOut();
      mListener->OnFrameResized(mClient.mX, mClient.mY);
    }
  } else if (event.type == ButtonPress &&
             (event.xbutton.window == StripViewXWindow() || event.xbutton.window == mPluginWindow) &&
             (event.xbutton.button == Button4 || event.xbutton.button == Button5)) {
    mListener->OnFrameWheel(event.xbutton.button == Button4 ? 120 : -120);
  } else if ((event.type == KeyPress || event.type == KeyRelease) && event.xkey.window == mStrip) {
    if (!mKeyboardAccess) {
      XKeyEvent key = event.xkey;
      mSystem->TranslateKeyForOwner(mParent, mStrip, key);
    }
  } else if ((event.type == FocusIn || event.type == FocusOut) && event.xfocus.mode != NotifyGrab &&
             event.xfocus.mode != NotifyUngrab) {
    ObserveFocus(event.xfocus);
  }
}

void TX11PluginFrameWindow::ObserveFocus(const XFocusChangeEvent& event) {
  const int detail = event.detail;
  const bool crossesFrame = detail == NotifyAncestor || detail == NotifyVirtual || detail == NotifyNonlinear ||
                            detail == NotifyNonlinearVirtual;
  if (event.window == mFrame && event.type == FocusIn &&
      (detail == NotifyAncestor || detail == NotifyNonlinear || detail == NotifyInferior)) {
    // The frame itself got the focus (the window manager activating it, a child of it gone):
    // on to the window the keyboard is routed to.
    FocusRoutedWindow();
  }
  if (event.window == mFrame && crossesFrame) {
    const bool active = event.type == FocusIn;
    if (active != mActive) {
      mActive = active;
      mListener->OnFrameActivated(active);
    }
  } else if (event.type == FocusOut && event.window == mStrip && !mKeyboardAccess && crossesFrame &&
             IsFocusInPluginsWindows()) {
    // A click into the plug-in's window made it take the focus; the keyboard stays ours.
    mListener->OnPluginWindowClicked();
    if (mListener != nullptr && mFrame != 0) {
      FocusRoutedWindow();
    }
  }
}

namespace {

// The id a plug-in server sent must name an existing window of another client: ids of our own
// windows (the application's and the plug-in frames') are refused, and a window that does not
// exist (XGetWindowAttributes fails under the error trap) as well.
bool X11ForeignWindowExists(uint32_t id) {
  auto* system = dynamic_cast<TX11WindowSystem*>(InstalledNativeWindowSystem());
  if (system == nullptr || id == 0) {
    return false;
  }
  for (const TWindow* window : TWindow::AllWindows()) {
    if (window->NativeWindow() && window->NativeWindow()->HasHandle() && window->NativeWindow()->Handle() == id) {
      return false;
    }
  }
  Display* display = system->XDisplay();
  TX11WindowSystem::TErrorTrap trap(display);
  XWindowAttributes attributes;
  const Status status = XGetWindowAttributes(display, static_cast<Window>(id), &attributes);
  return trap.Finish() == 0 && status != 0;
}

}  // namespace

void InstallX11PluginFrameWindows() {
  InstallPluginFrameWindowFactory([]() -> std::unique_ptr<TPluginFrameWindow> {
    return std::make_unique<TX11PluginFrameWindow>();
  });
  InstallThirdPartyPluginEditorCreators();
  InstallForeignWindowCheck(&X11ForeignWindowExists);
  InstallThirdPartyRemoteEditorCreator();
}
