#include "shell/editor/X11PluginFrameWindow.h"

#include "app/platform/x11/X11Window.h"
#include "app/windows/WinKeyboardHandler.h"
#include "app/windows/Window.h"
#include "app/windows/WindowImpl.h"
#include "base/log/LogEntry.h"
#include "shell/editor/PluginFrameWindows.h"
#include "base/text/Formatting.h"
#include "views/plugins/ThirdPartyAudioPluginEditor.h"
#include "views/plugins/ThirdPartyPluginEditorCreators.h"
#include "views/plugins/ThirdPartyRemoteEditor.h"

#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kCheckBoxWidth = 100;
constexpr int kButtonWidth = 50;
constexpr int kButtonInset = 54;

uintptr_t WindowHandle(void* handle) { return reinterpret_cast<uintptr_t>(handle); }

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
                               WhitePixel(mDisplay, screen));
  // The strip holds the focus while the keyboard is the application's: the plug-in's windows
  // are no descendants of it, so no key reaches them whatever lies under the pointer. It has
  // the frame's class and owner, by which the owner's window counts itself focused.
  XSelectInput(mDisplay, mStrip, ExposureMask | ButtonPressMask | KeyPressMask | KeyReleaseMask | FocusChangeMask);
  XSetClassHint(mDisplay, mStrip, &hint);
  if (mParent != 0) {
    XSetTransientForHint(mDisplay, mStrip, mParent);
  }
  // Wheel turns the plug-in's windows leave alone come up to the window we gave it.
  XSelectInput(mDisplay, mPluginWindow, ButtonPressMask);
  mGc = XCreateGC(mDisplay, mStrip, 0, nullptr);
  SetFixedSize(mClient.mX, mClient.mY);
  if (trap.Finish() != 0) {
    WriteLogEntry(TString(u"PluginEditors"), FormatWithString(TString(u"Failed to create the plugin window: %s"),
                                                              TString(trap.ErrorText().c_str())));
    Destroy();
    return false;
  }
  mSystem->AddEventObserver(this);
  return true;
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
  DrawStrip();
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
  XMapSubwindows(mDisplay, mFrame);
  XMapWindow(mDisplay, mFrame);
  XFlush(mDisplay);
}

void TX11PluginFrameWindow::SetKeyboardAccessShown(bool enabled) {
  mKeyboardAccess = enabled;
  DrawStrip();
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
  DrawStrip();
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

void TX11PluginFrameWindow::DrawStrip() {
  if (mStrip == 0 || mGc == nullptr) {
    return;
  }
  const int screen = DefaultScreen(mDisplay);
  const int strip = StripHeight();
  const int inset = ScaleForDpi(2, mDpi);
  const int box = ScaleForDpi(12, mDpi);
  XSetForeground(mDisplay, mGc, WhitePixel(mDisplay, screen));
  XFillRectangle(mDisplay, mStrip, mGc, 0, 0, mClient.mX, strip);
  XSetForeground(mDisplay, mGc, BlackPixel(mDisplay, screen));
  const int left = ScaleForDpi(4, mDpi);
  const int top = (strip - box) / 2;
  XDrawRectangle(mDisplay, mStrip, mGc, left, top, box, box);
  if (mKeyboardAccess) {
    XFillRectangle(mDisplay, mStrip, mGc, left + inset, top + inset, std::max(box - 2 * inset, 1),
                   std::max(box - 2 * inset, 1));
  }
  static constexpr char kEnable[] = "Enable Keyboard";
  static constexpr char kRandom[] = "Random";
  XDrawString(mDisplay, mStrip, mGc, left + box + inset * 2, strip - inset * 2, kEnable, sizeof(kEnable) - 1);
  const int button = mClient.mX - ScaleForDpi(kButtonInset, mDpi);
  XDrawRectangle(mDisplay, mStrip, mGc, button, inset, ScaleForDpi(kButtonWidth, mDpi), strip - 2 * inset - 1);
  XDrawString(mDisplay, mStrip, mGc, button + inset * 2, strip - inset * 2, kRandom, sizeof(kRandom) - 1);
}

void TX11PluginFrameWindow::Invalidate() {
  DrawStrip();
  XFlush(mDisplay);
}

void TX11PluginFrameWindow::Destroy() {
  if (mFrame == 0) {
    return;
  }
  mSystem->RemoveEventObserver(this);
  RegisterKeysWithOwner(false);
  const Window frame = mFrame;
  mFrame = 0;
  mPluginWindow = 0;
  mStrip = 0;
  Trapped("destroying the plugin window", [&] {
    if (mGc != nullptr) {
      XFreeGC(mDisplay, mGc);
      mGc = nullptr;
    }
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
  } else if (event.type == Expose && event.xexpose.window == mStrip && event.xexpose.count == 0) {
    DrawStrip();
  } else if (event.type == ButtonPress && event.xbutton.window == mStrip && event.xbutton.button == Button1) {
    if (event.xbutton.x < ScaleForDpi(4 + kCheckBoxWidth, mDpi)) {
      mListener->OnKeyboardAccessToggled(!mKeyboardAccess);
    } else if (event.xbutton.x >= mClient.mX - ScaleForDpi(kButtonInset, mDpi)) {
      mListener->OnRandomClicked();
    }
  } else if (event.type == ButtonPress && (event.xbutton.window == mStrip || event.xbutton.window == mPluginWindow) &&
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
