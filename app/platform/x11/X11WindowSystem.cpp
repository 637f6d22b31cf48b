/*
 * Sets up the X connection for the program's windows and answers questions about windows, focus
 * and keys. The constructor interns the atoms and selects keyboard and screen events, and Install
 * then puts the system into the three global slots that Uninstall empties again. A map from window
 * ids to their objects tells the program's windows from those of other clients. Requests about
 * other clients' windows run under an error trap, because such a window can vanish at any moment.
 * The plug-in focus checks build on one cached read of a window's class and owner.
 */
#include "app/platform/x11/X11WindowSystem.h"

#include "app/graphics/port/GraphPortPrefs.h"
#include "app/platform/x11/EvdevScanCodes.h"

#include "base/threads/ThreadEvent.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <poll.h>

#include <algorithm>

namespace {

// The first error of the requests a trap watches; the trap that began last owns it.
int gX11TrappedError = 0;

// Keeps the first error code only, since later errors are often just consequences of the first.
// Xlib ignores the return value. Installing any handler matters because Xlib's default one ends
// the process on a protocol error.
int X11TrapErrors(Display*, XErrorEvent* event) {
  if (gX11TrappedError == 0) {
    gX11TrappedError = event->error_code;
  }
  return 0;
}

// Result of the trap that finished last, shared by all traps. ErrorText reads it, so the text has
// to be fetched after Finish and before another trap ends.
int gX11LastErrorCode = 0;

}  // namespace

// X errors arrive asynchronously. The XSync first drains the errors of earlier requests into the
// previous handler, so that they are not charged to this trap.
TX11WindowSystem::TErrorTrap::TErrorTrap(Display* display) : mDisplay(display) {
  XSync(mDisplay, False);
  gX11TrappedError = 0;
  mPrevious = XSetErrorHandler(&X11TrapErrors);
}

TX11WindowSystem::TErrorTrap::~TErrorTrap() { Finish(); }

// The XSync comes before the old handler returns: it waits until the server has processed every
// watched request, so their errors still reach the trap. mFinished lets the destructor run after
// an explicit Finish without restoring the handler twice.
int TX11WindowSystem::TErrorTrap::Finish() {
  if (!mFinished) {
    mFinished = true;
    XSync(mDisplay, False);
    XSetErrorHandler(mPrevious);
    gX11LastErrorCode = gX11TrappedError;
    gX11TrappedError = 0;
  }
  return gX11LastErrorCode;
}

std::string TX11WindowSystem::TErrorTrap::ErrorText() const {
  char text[256] = {};
  XGetErrorText(mDisplay, gX11LastErrorCode, text, sizeof text);
  return text;
}

TX11WindowSystem::TX11WindowSystem(Display* display) : mDisplay(display) {
  // The order must match the members of TAtoms exactly, because XInternAtoms fills the struct as a
  // plain array. The static_assert below compares the sizes only; two swapped names would compile
  // and give the wrong atoms.
  const char* names[] = {"WM_PROTOCOLS",
                         "WM_DELETE_WINDOW",
                         "WM_STATE",
                         "_NET_WM_NAME",
                         "UTF8_STRING",
                         "_NET_WM_WINDOW_TYPE",
                         "_NET_WM_WINDOW_TYPE_NORMAL",
                         "_NET_WM_WINDOW_TYPE_DIALOG",
                         "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                         "_NET_WM_WINDOW_TYPE_TOOLTIP",
                         "_NET_WM_STATE",
                         "_NET_WM_STATE_MODAL",
                         "_NET_WM_STATE_SKIP_TASKBAR",
                         "_NET_WM_STATE_MAXIMIZED_VERT",
                         "_NET_WM_STATE_MAXIMIZED_HORZ",
                         "_NET_WM_STATE_HIDDEN",
                         "_NET_WM_STATE_FULLSCREEN",
                         "_NET_WM_WINDOW_OPACITY",
                         "_NET_FRAME_EXTENTS",
                         "_NET_ACTIVE_WINDOW",
                         "_MOTIF_WM_HINTS"};
  constexpr int count = sizeof(names) / sizeof(names[0]);
  static_assert(sizeof(TAtoms) == count * sizeof(Atom));
  // False creates atoms the server does not know yet, so none stays None merely because no window
  // manager has used it. The one call fetches the whole list together instead of making a round
  // trip per name.
  XInternAtoms(mDisplay, const_cast<char**>(names), count, False, reinterpret_cast<Atom*>(&mAtoms));

  // Layout group changes of the keyboard, and the screen's changes, for our own connection.
  int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (XkbQueryExtension(mDisplay, &opcode, &mXkbEventBase, &error, &major, &minor)) {
    XkbSelectEventDetails(mDisplay, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask, XkbGroupStateMask);
    XkbSelectEvents(mDisplay, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                    XkbNewKeyboardNotifyMask | XkbMapNotifyMask);
  } else {
    // Event codes are never negative, so -1 marks the extension as absent. The same holds for
    // mRandrEventBase below.
    mXkbEventBase = -1;
  }
  int randrError = 0;
  if (XRRQueryExtension(mDisplay, &mRandrEventBase, &randrError)) {
    XRRSelectInput(mDisplay, DefaultRootWindow(mDisplay), RRScreenChangeNotifyMask);
  } else {
    mRandrEventBase = -1;
  }
  // Xlib buffers requests. Without the flush the event selections could sit in the buffer until
  // some later call sends them.
  XFlush(mDisplay);
}

// The windows go first, while the system is still installed and the input method still open. The
// display is not closed here.
TX11WindowSystem::~TX11WindowSystem() {
  DestroyAllWindows();
  Uninstall();
  if (mInputMethod) {
    XCloseIM(mInputMethod);
  }
}

void TX11WindowSystem::Install() {
  InstallNativeWindowSystem(this);
  InstallWindowSystemMessages(this);
  InstallKeyboardDevice(this);
  mInstalled = true;
}

// Empties a slot only while it still holds this system, so a system installed later keeps its
// place. Calling it twice, or without Install, does nothing.
void TX11WindowSystem::Uninstall() {
  if (!mInstalled) {
    return;
  }
  if (InstalledNativeWindowSystem() == this) InstallNativeWindowSystem(nullptr);
  if (InstalledWindowSystemMessages() == this) InstallWindowSystemMessages(nullptr);
  if (InstalledKeyboardDevice() == this) InstallKeyboardDevice(nullptr);
  mInstalled = false;
}

// Opens the input method on first use and tries only once. After a failure each later call answers
// null without asking again.
XIM TX11WindowSystem::InputMethod() {
  if (!mInputMethodTried) {
    mInputMethodTried = true;
    mInputMethod = XOpenIM(mDisplay, nullptr, nullptr, nullptr);
  }
  return mInputMethod;
}

// Ignores null and an observer already in the list, so no observer is entered twice.
void TX11WindowSystem::AddEventObserver(TEventObserver* observer) {
  if (observer && std::find(mEventObservers.begin(), mEventObservers.end(), observer) == mEventObservers.end()) {
    mEventObservers.push_back(observer);
  }
}

// Erasing moves the later entries down, so iterators into the list do not survive a call. Removing
// an unknown observer changes nothing.
void TX11WindowSystem::RemoveEventObserver(TEventObserver* observer) {
  mEventObservers.erase(std::remove(mEventObservers.begin(), mEventObservers.end(), observer), mEventObservers.end());
}

TX11Window* TX11WindowSystem::Find(Window window) const {
  const auto it = mWindows.find(window);
  return it == mWindows.end() ? nullptr : it->second;
}

void TX11WindowSystem::Register(Window window, TX11Window* impl) { mWindows[window] = impl; }
// Forgets the capture together with the window, so mCaptureWindow never points to an object that
// is no longer registered. An unknown id is ignored.
void TX11WindowSystem::Unregister(Window window) {
  const auto found = mWindows.find(window);
  if (found == mWindows.end()) {
    return;
  }
  if (found->second == mCaptureWindow) {
    // The server ends the grab of a window that goes away.
    mCaptureWindow = nullptr;
  }
  mWindows.erase(found);
}

std::vector<Window> TX11WindowSystem::WindowIds() const {
  std::vector<Window> ids;
  ids.reserve(mWindows.size());
  for (const auto& [id, window] : mWindows) {
    ids.push_back(id);
  }
  return ids;
}

bool TX11WindowSystem::WaitForInputOrPaint(int timeoutMilliseconds) {
  // Events Xlib has already read into its queue no longer make the socket readable. Polling
  // without this check could sleep while an event waits. XPending also flushes the output buffer.
  if (XPending(mDisplay) > 0) {
    return true;
  }
  pollfd connection{ConnectionNumber(mDisplay), POLLIN, 0};
  return ::poll(&connection, 1, timeoutMilliseconds) > 0;
}

// Returns true only when the thread event is signalled. X input ends the wait early with false, so
// the caller can pump the connection and then wait again; false therefore does not mean that the
// timeout has passed.
bool TX11WindowSystem::WaitForEvent(TThreadEvent& event, int timeoutMilliseconds) {
  if (event.Wait(0)) {
    return true;
  }
  pollfd fds[2] = {{event.NativeHandle(), POLLIN, 0}, {ConnectionNumber(mDisplay), POLLIN, 0}};
  if (XPending(mDisplay) > 0) {
    return event.Wait(0);
  }
  ::poll(fds, 2, timeoutMilliseconds);
  return event.Wait(0);
}

// Costs a round trip. None and PointerRoot are special values rather than windows, so both become
// 0. The focus may belong to another client, which ProgramHasFocus rules out through the window
// map.
uint32_t TX11WindowSystem::FocusHandle() const {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(mDisplay, &focus, &revert);
  return focus == None || focus == PointerRoot ? 0 : static_cast<uint32_t>(focus);
}

bool TX11WindowSystem::ProgramHasFocus() const {
  const uint32_t focus = FocusHandle();
  return focus != 0 && Find(static_cast<Window>(focus)) != nullptr;
}

const char* TX11WindowSystem::PluginWindowClass() { return "Korvane Lumbo PlugWindow"; }

const char* TX11WindowSystem::PluginServerWindowClass() { return "Korvane Lumbo Plugin Server PlugWindow"; }

// Answers from the cache or reads both properties under one trap. The pointer leads into the cache
// and is valid only until the entry is erased or the cache cleared, so use it at once and do not
// store it.
const TX11WindowSystem::TWindowFacts* TX11WindowSystem::FactsOf(Window window) const {
  if (window == None || window == PointerRoot) {
    return nullptr;
  }
  if (const auto known = mWindowFacts.find(window); known != mWindowFacts.end()) {
    return &known->second;
  }
  ++mWindowFactsReads;
  TWindowFacts facts;
  TErrorTrap trap(mDisplay);
  XClassHint hint{};
  // Xlib allocates both strings, and each needs its own XFree. A window without WM_CLASS keeps an
  // empty class, which is cached like any other answer.
  if (XGetClassHint(mDisplay, window, &hint)) {
    if (hint.res_class) {
      facts.mClass = hint.res_class;
    }
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  Window owner = 0;
  if (XGetTransientForHint(mDisplay, window, &owner) != 0) {
    facts.mOwner = owner;
  }
  if (trap.Finish() != 0) {
    // Gone: nothing to keep.
    return nullptr;
  }
  // Clearing happens before the new entry goes in, so the pointer returned below stays valid.
  if (mWindowFacts.size() >= kMaxCachedWindowFacts) {
    mWindowFacts.clear();
  }
  return &mWindowFacts.emplace(window, std::move(facts)).first->second;
}

std::string TX11WindowSystem::ClassNameOf(Window window) const {
  const TWindowFacts* facts = FactsOf(window);
  return facts ? facts->mClass : std::string();
}

// Checks the handle and the preference first, so that the round trip for the focus is made only
// when the answer can depend on it.
bool TX11WindowSystem::IsFocusInOwnedPluginWindow(uint32_t handle) const {
  const TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  if (handle == 0 || (prefs && prefs->mEnableExternEditorKeyboardAccess.Value())) {
    return false;
  }
  return IsFocusInOwnedPluginWindow(handle, static_cast<Window>(FocusHandle()));
}

bool TX11WindowSystem::IsFocusInOwnedPluginWindow(uint32_t handle, Window focus) const {
  const TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  if (prefs && prefs->mEnableExternEditorKeyboardAccess.Value()) {
    return false;
  }
  // A handle of 0 must be refused here: an editor without an owner has mOwner 0 and would
  // otherwise match. The program's own windows are ruled out before any property is read.
  if (focus == None || focus == PointerRoot || handle == 0 || Find(focus)) {
    return false;
  }
  const TWindowFacts* facts = FactsOf(focus);
  return facts && (facts->mClass == PluginWindowClass() || facts->mClass == PluginServerWindowClass()) &&
         facts->mOwner == static_cast<Window>(handle);
}

// Takes the window manager's active window and falls back to the focus when the property is
// missing, malformed or 0.
Window TX11WindowSystem::ForegroundWindow() const {
  Window foreground = 0;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  {
    TErrorTrap trap(mDisplay);
    if (XGetWindowProperty(mDisplay, DefaultRootWindow(mDisplay), mAtoms.mNetActiveWindow, 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success &&
        data) {
      // Xlib hands over format 32 items as unsigned long, 8 bytes each on 64-bit Linux, hence the
      // cast. With another type or count the data is not read as a window id.
      if (type == XA_WINDOW && format == 32 && count == 1) {
        foreground = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
      }
      XFree(data);
    }
    trap.Finish();
  }
  return foreground != None ? foreground : static_cast<Window>(FocusHandle());
}

bool TX11WindowSystem::IsForegroundPluginServerWindow() const {
  const Window foreground = ForegroundWindow();
  return foreground != None && ClassNameOf(foreground) == PluginServerWindowClass();
}

// Asking for a destroyed window raises BadWindow, which the trap turns into false. The answer
// describes the moment of the call only, as the window can go right after it.
bool TX11WindowSystem::WindowExists(Window window) const {
  XWindowAttributes attributes{};
  TErrorTrap trap(mDisplay);
  const Status status = XGetWindowAttributes(mDisplay, window, &attributes);
  return trap.Finish() == 0 && status != 0;
}

// Fills the table by scan code, not by X keycode. XQueryKeymap gives one bit per keycode: keycode
// 38 is bit 6 of byte 4. Keys held down get 0x80, the others stay 0, and keycodes without a scan
// code below 256 are skipped. X keycodes start at 8.
bool TX11WindowSystem::ReadState(uint8_t state[256]) {
  std::fill(state, state + 256, uint8_t{0});
  char keys[32] = {};
  XQueryKeymap(mDisplay, keys);
  for (int keycode = 8; keycode < 256; ++keycode) {
    if (keys[keycode / 8] & (1 << (keycode % 8))) {
      const int32_t scan = ScanCodeForX11KeyCode(keycode);
      if (scan >= 0 && scan < 256) {
        state[scan] = 0x80;
      }
    }
  }
  return true;
}
