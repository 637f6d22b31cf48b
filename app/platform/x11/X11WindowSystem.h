#pragma once

// TX11WindowSystem: the program's windows over an Xlib connection. It makes the native windows
// (TX11Window, X11Window.h, which defines the members that make, end and read them: the
// system names its windows only), keeps the map from window ids to them, pumps the connection for
// the GUI thread's message loop (TWindowSystemMessages) and turns each X event into the
// program's model (the event translation): mouse and keyboard events, paints from the back
// buffers, placement, visibility, focus and activation, and the application-wide events of
// screen and keyboard-layout changes. It is also the keyboard device of the keyboard reader
// (WinKeyboardHandler.h): the key records of the events delivered to the program's windows
// and the immediate key state (XQueryKeymap).
//
// The connection is given (the program's own, never the host's) and outlives the system. The
// system changes no process-wide X state and nothing of other clients' windows. Events for
// windows that are not the program's are ignored.
//
// Its windows never outlive it with a native window: when it ends, every window still
// registered is torn down (in its instance's storage), so that a window released later (a
// deferred release, a dialog someone still holds) finds nothing of the system to reach.
//
//   TX11WindowSystem system(display);
//   system.Install();          // windows made from now on are X11 windows
//   ...
//   system.Uninstall();
//
// GUI thread only.

#include "app/platform/MessagePump.h"
#include "app/windows/MouseWheel.h"
#include "app/windows/WinKeyboardHandler.h"
#include "app/windows/WindowImpl.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class TX11Window;

class TX11WindowSystem : public TNativeWindowSystem, public TWindowSystemMessages, public TKeyboardDevice {
public:
  explicit TX11WindowSystem(Display* display);
  ~TX11WindowSystem() override;
  TX11WindowSystem(const TX11WindowSystem&) = delete;
  TX11WindowSystem& operator=(const TX11WindowSystem&) = delete;

  // Installs the system as the window system, the message pump and the keyboard device.
  void Install();
  void Uninstall();
  // Tears down the native window of every window still registered, each in its instance's
  // storage; the windows hear of it as of any destruction (TWindowImpl::HandleDestroyed).
  // The destructor does the same.
  void DestroyAllWindows();

  Display* XDisplay() const { return mDisplay; }

  // ---- TNativeWindowSystem
  TWindowImpl* CreateWindowImpl(TWindow& owner) override;
  TWindowImpl* WindowImplUnderPointer() override;

  // ---- TWindowSystemMessages
  bool DispatchOneMessage() override;
  bool WaitForInputOrPaint(int timeoutMilliseconds) override;
  bool WaitForEvent(TThreadEvent& event, int timeoutMilliseconds) override;

  // ---- TKeyboardDevice
  uint32_t Now() const override { return mServerTime; }
  uint32_t FocusHandle() const override;
  uint32_t ForegroundHandle() const override { return 0; }
  bool IsHandleEnabledAndVisible(uint32_t handle) const override;
  bool BindsInBackground(uint32_t handle) const override;
  bool ReadState(uint8_t state[256]) override;

  // Turns one event into the program's model (the event translation).
  void Translate(XEvent& event);

  // ---- the windows
  TX11Window* Find(Window window) const;
  void Register(Window window, TX11Window* impl);
  void Unregister(Window window);
  // The program's windows, in no order.
  std::vector<Window> WindowIds() const;
  // A window of the program holds the keyboard focus.
  bool ProgramHasFocus() const;
  // The window holding the program's explicit mouse capture, or null.
  TX11Window* CaptureWindow() const { return mCaptureWindow; }
  void SetCaptureWindow(TX11Window* window) { mCaptureWindow = window; }

  // Hosted plug-in editor windows are told apart by their WM_CLASS class: "Korvane Lumbo"
  // followed by " PlugWindow" (editors of this process) or by " Plugin Server PlugWindow"
  // (editors of the plug-in server process).
  static const char* PluginWindowClass();
  static const char* PluginServerWindowClass();
  // The WM_CLASS class of any window; empty when it has none or is gone. Read from the server
  // once per window (below).
  std::string ClassNameOf(Window window) const;
  // True when the focus is in a plug-in editor window whose owner (WM_TRANSIENT_FOR) is handle.
  // Always false while the graph-port preference mEnableExternEditorKeyboardAccess is on. The
  // second form takes the focus the caller read (no round trip of its own for a window seen
  // before).
  bool IsFocusInOwnedPluginWindow(uint32_t handle) const;
  bool IsFocusInOwnedPluginWindow(uint32_t handle, Window focus) const;
  // The round trips the class and owner reads have made so far (tests).
  int WindowFactsReads() const { return mWindowFactsReads; }
  // A key typed into a plug-in editor window of this connection that keeps the keyboard for
  // its owner: the owner (a window of the program) gets it as if typed there, read under the
  // editor's focus handle (which the editor registered with the keyboard handler for the
  // owner's window). False when the owner is none of ours.
  bool TranslateKeyForOwner(Window owner, Window focusHandle, XKeyEvent& event);
  // True when the active window (_NET_ACTIVE_WINDOW, else the focus) is a plug-in server editor.
  bool IsForegroundPluginServerWindow() const;
  // The active window (_NET_ACTIVE_WINDOW, else the focus); 0 for none.
  Window ForegroundWindow() const;
  // The window still exists on the server.
  bool WindowExists(Window window) const;

  // The double-click rule of the synthesised double clicks.
  static constexpr uint32_t kDoubleClickMilliseconds = 500;
  static constexpr int kDoubleClickDistance = 4;

  // Atoms the windows use.
  struct TAtoms {
    Atom mWmProtocols, mWmDeleteWindow, mWmState, mNetWmName, mUtf8String, mNetWmWindowType,
        mNetWmWindowTypeNormal, mNetWmWindowTypeDialog, mNetWmWindowTypePopupMenu, mNetWmWindowTypeTooltip,
        mNetWmState, mNetWmStateModal, mNetWmStateSkipTaskbar, mNetWmStateMaximizedVert, mNetWmStateMaximizedHorz,
        mNetWmStateHidden, mNetWmStateFullscreen, mNetWmWindowOpacity, mNetFrameExtents, mNetActiveWindow,
        mMotifWmHints;
  };
  const TAtoms& Atoms() const { return mAtoms; }

  // Traps the X errors of the requests made while it lives (with a round trip at its end),
  // putting the previous error handler back at once.
  class TErrorTrap {
  public:
    explicit TErrorTrap(Display* display);
    ~TErrorTrap();
    // Waits for the requests and answers the first error code (0 for none).
    int Finish();
    std::string ErrorText() const;

  private:
    Display* mDisplay;
    int (*mPrevious)(Display*, XErrorEvent*);
    bool mFinished = false;
  };

  XIM InputMethod();

  // Sees every event before its translation, the other clients' windows included (the host
  // window glue watches the host's frame windows, and the clicks and XEmbed messages of the
  // editor windows). An observer may remove itself or others from within its call.
  class TEventObserver {
  public:
    virtual ~TEventObserver() = default;
    virtual void ObserveEvent(const XEvent& event) = 0;
  };
  void AddEventObserver(TEventObserver* observer);
  void RemoveEventObserver(TEventObserver* observer);

  // The events read for windows of other instances, kept for their instance's next pump.
  int DeferredEventCount() const { return static_cast<int>(mDeferred.size()); }

private:
  // The window belongs to another instance than the current one, in whose GUI role the calling
  // thread does not act: its event waits (the connection is the process's, and each instance's
  // events are translated in that instance's GUI role only).
  bool MustDefer(const TX11Window& window) const;
  void TranslateButton(TX11Window& window, XButtonEvent& event);
  void TranslateMotion(TX11Window& window, int x, int y);
  // focusHandle: the handle the keyboard handler knows the key's window by (0: the window's
  // own focus target).
  void TranslateKey(TX11Window& window, XKeyEvent& event, bool repeat, Window focusHandle = 0);
  void TranslateFocus(TX11Window& window, XFocusChangeEvent& event);
  void TranslateConfigure(TX11Window& window, XConfigureEvent& event);
  void TranslateExpose(TX11Window& window, XExposeEvent& event);
  void TranslateClose(TX11Window& window);
  // Follows the focus of a plug-in editor that holds the focus for its owner.
  void WatchEditor(Window editor, Window owner);
  void TranslateWatchedEditor(XEvent& event);
  void TranslateProperty(TX11Window& window, XPropertyEvent& event);
  void SendKeyboardLanguageChanged();
  void SendScreenChanged();

  // What the focus handling asks of other clients' windows, read once per window: its WM_CLASS
  // class and its owner (WM_TRANSIENT_FOR, 0 for none), which a client sets before it maps the
  // window and keeps. With 16 editors in one process every focus event asked the server for
  // both, several round trips each under the connection's lock. An entry goes when the
  // connection sees its window destroyed; a full cache starts again (window ids are not
  // reused before a client ran through its range).
  struct TWindowFacts {
    std::string mClass;
    Window mOwner = 0;
  };
  const TWindowFacts* FactsOf(Window window) const;
  static constexpr std::size_t kMaxCachedWindowFacts = 1024;

  Display* mDisplay;
  mutable std::unordered_map<Window, TWindowFacts> mWindowFacts;
  mutable int mWindowFactsReads = 0;
  // Events of other instances' windows, in the order read.
  std::vector<XEvent> mDeferred;
  TAtoms mAtoms{};
  std::unordered_map<Window, TX11Window*> mWindows;
  uint32_t mServerTime = 0;
  bool mApplicationActive = false;
  // The plug-in server editor that took the focus when the application stayed active for it.
  Window mRememberedPluginServerWindow = 0;
  TX11Window* mCaptureWindow = nullptr;
  // The plug-in editors holding the focus for a window of the program: editor -> owner.
  std::unordered_map<Window, Window> mWatchedEditors;
  // What this connection selected on a watched editor before (its own plug-in frames select
  // events of their own), restored when the watch ends.
  std::unordered_map<Window, long> mWatchedEditorMasks;
  int mXkbEventBase = -1;
  int mRandrEventBase = -1;
  XIM mInputMethod = nullptr;
  bool mInputMethodTried = false;
  TMouseWheelAccumulator mWheel;
  // The last press, for the double clicks.
  struct TLastPress {
    unsigned mButton = 0;
    Window mWindow = 0;
    uint32_t mTime = 0;
    int mX = 0;
    int mY = 0;
    bool mWasDoubleClick = false;
  } mLastPress;
  bool mInstalled = false;
  std::vector<TEventObserver*> mEventObservers;
};
