#pragma once

// TX11Window: the native window of a TWindow over Xlib.
//
// The window's kind decides what the window manager is told: its class (WM_CLASS "Korvane
// Lumbo", "Korvane Lumbo_Lists" for pop-up lists and transient windows), its type
// (_NET_WM_WINDOW_TYPE normal, dialog, popup menu, tooltip; a modal dialog adds
// _NET_WM_STATE_MODAL), its owner (WM_TRANSIENT_FOR), whether it shows in the task bar, and
// whether the window manager sees it at all (pop-up lists and transient windows are
// override-redirect; transient windows never take the focus). The flags the toolkit sets
// (resizable, system caption, closable) become the Motif hints and the size hints.
//
// Geometry is in the window's units: client sizes in UI units, positions in screen pixels of
// the client area's origin. The frame is what _NET_FRAME_EXTENTS reports (none without a
// window manager). Focus and activation degrade quietly without a window manager.
//
// It is also what the graph port presents into: the back buffer is its owner's surface, put
// into the X window (XShm or XPutImage) while the window is shown.
//
// GUI thread only.

#include "app/windows/PresentableWindow.h"
#include "app/windows/WindowImpl.h"

#include <X11/Xlib.h>

class TX11WindowSystem;

class TX11Window : public TWindowImpl, public TPresentableWindow {
public:
  TX11Window(TX11WindowSystem& system, TWindow& owner);
  ~TX11Window() override;

  Window XWindow() const { return mWindow; }
  TX11WindowSystem& System() const { return mSystem; }
  // The host's window that an embedded window lives in (0: none). UpdateStyle makes an
  // embedded window its child.
  Window HostParent() const { return mHostParent; }
  void SetHostParent(Window parent) { mHostParent = parent; }
  // The window's class name.
  const char* ClassName() const;

  // ---- TWindowImpl
  bool HasHandle() const override { return mWindow != 0; }
  uint32_t Handle() const override { return static_cast<uint32_t>(mWindow); }
  void DestroyHandle() override;
  bool IsShown() const override;
  bool HasFocus() const override;
  bool IsIconic() const override { return mIconic; }
  TPointT<int> GetSize() const override;
  void SetSize(const TPointT<int>& size) override;
  void SetPositionAndSize(const TPointT<int>& position, const TPointT<int>& size) override;
  void SetPosition(const TPointT<int>& position) override;
  TPointT<int> GetOuterPosition() const override;
  void CentreOnScreen() override;
  TPointT<int> ClientScreenOrigin() const override;
  TPointT<int> ClientPixelSize() const override;
  TRectT<int> FrameExtents() const override;
  void SetOpacity(float opacity) override;
  void Show(bool maximized, bool activate) override;
  void Hide() override;
  void ShowMinimized() override;
  void ShowMaximized() override;
  void Activate() override;
  void UpdateStyle(bool keepMinimizeAndMaximize) override;
  void UpdateCaption() override;
  void UpdateImeState() override;
  void RunModal() override;

  // ---- TPresentableWindow
  unsigned long PresentationWindowId() const override { return mWindow; }
  TSurface* BackBufferSurface() const override;
  TRatio PresentationScaleRatio() const override;
  bool IsPresentationShown() const override { return IsShown(); }
  bool IsPresentationResizable() const override { return IsResizable(); }

  // Switches Caps Lock off while it is on and the window's keys play notes; only while a
  // window of the program has the focus.
  void SwitchCapsLockOff();
  // Dark title bars are the window manager's theme under X11: not applicable, answers 1 and
  // changes nothing.
  static int32_t ApplyDarkTitleBar(uint32_t handle) { return 1; }
  // An active pointer grab of our own connection (the pointer events of other clients'
  // windows come here too); it ends at the next button release.
  bool SetMouseCapture() override;
  void ReleaseMouseCapture() override;
  bool HasMouseCapture() const override;
  // The minimum and maximum client sizes for the window manager, from the minimum size and
  // the UI scale (a window that is not resizable keeps its minimum).
  void UpdateSizeHints();

  // ---- what the event translation keeps up to date
  // The window takes no input while a modal loop of the program runs over it.
  bool IsInputDisabled() const { return mInputDisabled; }
  void SetInputDisabled(bool disabled) { mInputDisabled = disabled; }
  XIC InputContext() const { return mInputContext; }
  bool IsComposing() const { return mComposing; }
  Window FocusTarget() const { return mFocusTarget; }
  // The host window glue chooses the focus target of an embedded window and keeps the
  // keyboard reader's entry for it.
  void SetFocusTarget(Window target) { mFocusTarget = target; }
  void OnMapped(bool mapped);
  void OnConfigured(int width, int height);
  void OnMoved();
  void OnFocusIn();
  void OnFocusOut(TWindow* newFocusWindow);
  void OnWindowManagerState(bool maximized, bool hidden);
  void OnDestroyedByOthers();
  int32_t& CloseNesting() { return mCloseNesting; }

private:
  friend class TX11WindowSystem;
  void SetStateAtoms();
  void SendNetWmState(bool add, Atom first, Atom second);
  void ReleaseInputContext();
  void TearDown();

  TX11WindowSystem& mSystem;
  Display* mDisplay;
  Window mWindow = 0;
  Window mFocusTarget = 0;
  Window mTransientFor = 0;
  Window mHostParent = 0;
  // The parent the window was last put into (0: the root).
  Window mReparentedInto = 0;
  bool mMapped = false;
  bool mIconic = false;
  bool mInputDisabled = false;
  bool mComposing = false;
  bool mRegisteredWithKeyboard = false;
  XIC mInputContext = nullptr;
};
