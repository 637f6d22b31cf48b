#pragma once

// TWindow: a top-level window of the editor (the editor window in the host, dialogs, pop-up
// lists, tooltips). A window holds its child windows counted, in the order they were made, and
// knows its parent by a weak pointer; its kind is fixed when it is made. It owns its native
// window (TWindowImpl, WindowImpl.h), its back-buffer surface and its key-binding set.
//
// Every window listens to the application event queue and takes the keyboard and mouse events
// addressed to it, with open modal dialogs and pop-up lists deciding who may have them:
//
//   - keys of a window that forwards them go to its parent;
//   - a button release while a pop-up list is open closes the lists and goes no further;
//   - with a modal dialog open only the dialog (and its lists) take the mouse;
//   - a plain move into a window first tells the window the mouse came from that it left
//     (a move to (-1, -1)).
//
// A window system that cannot make native windows (no display) leaves every window without
// one: it is never visible, never closes or hides, and draws nothing.
//
// The virtual operations keep one order, the slot order the toolkit's windows override; where
// the toolkit knows a slot by another name, the comment gives it.
//
// The window list and the serial map are process-wide (all instances' windows), unguarded:
// GUI thread only.

#include "app/events/ApplicationEventListener.h"
#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "base/values/Decibels.h"
#include "base/values/Point.h"
#include "base/values/Rect.h"
#include "document/ObservableValue.h"

#include <cstdint>
#include <deque>
#include <vector>

class TKeyboardBindings;
class TKeyboardEvent;
class TMouseEvent;
class TObservable;
class TSurface;
class TWindowImpl;

class TWindow : public TApplicationEventListener {
public:
  enum TKind : int32_t {
    kMainWindow = 0,
    kDialog = 1,
    kModalDialog = 2,
    kPlainDialog = 3,
    kEmbeddedWindow = 4,
    kPopupList = 5,
    kTransientWindow = 6,
  };

  // Makes the native window through the installed window system (none without one). Joins the
  // parent's children (the parent holds it counted) and calls its OnChildAdded. When making
  // the native window throws, the window leaves the parent, the serial map and the window
  // list again and the exception goes on.
  TWindow(TWindow* parent, TKind kind);
  ~TWindow() override;

  // ---- slots, in order
  int32_t EventMask() const override;
  int32_t HandleEvent(TApplicationEvent* event) override;
  // Also IsReady.
  virtual bool IsAlive() const { return true; }
  virtual bool CanClose(bool force) { return true; }
  // Also OnWindowDestroyed / OnCloseRequested: the native window was destroyed or hidden on close.
  virtual void OnClosed() {}
  virtual void OnBeforeMinimize() {}
  virtual void OnBeforeMaximize() {}
  virtual void OnMoved() {}
  virtual void OnResized() {}
  virtual void OnMinimized() {}
  // Also OnSurfaceCreated.
  virtual void Refresh() {}
  // Also OnChildWindowAdded.
  virtual void OnChildAdded(TWindow* child) {}
  // Also OnChildWindowRemoved.
  virtual void OnChildRemoved(TWindow* child) {}
  // Also OnShownChanged.
  virtual void OnVisibilityChanged() {}
  // Also OnActivated.
  virtual void OnFocusGained() {}
  // Also OnDeactivated: the window that takes the focus, or null.
  virtual void OnFocusLost(TWindow* newFocusWindow) {}
  virtual void OnAppActivated() {}
  virtual void OnAppDeactivated() {}
  // Draws the dirty parts into the (locked) surface and answers their rectangles, UI units.
  virtual std::vector<TRectT<int>> CollectDirtyRects() { return {}; }
  virtual void InvalidateAll() {}
  // Also OnDismissPopups.
  virtual void OnEnterMenuLoop() {}
  // Also OnFontsChanged.
  virtual void OnUIScaleChanged() {}
  virtual void OnClipboardChanged() {}
  virtual void OnHardwareDevicesChanged() {}
  // Kinds 0 to 3 keep their UI size over a UI-scale change.
  virtual bool FollowsUIScale() const;
  // Also WantsRawKeys: true reads keys as keys, false takes text through the input method.
  virtual bool UsesRawKeys() const { return true; }
  // Also TextInputPosition: the text caret in window UI units.
  virtual TPointT<int> TextCaretPosition() const { return {0, 0}; }
  // Also OnTextInput.
  virtual void InsertTextIntoFocusedField(const TString& text) {}
  virtual void OnKeyEvent(TKeyboardEvent* event) {}
  virtual void OnMouseEvent(TMouseEvent* event) {}
  // Also OnPopupClosingRelease: a button release that closed pop-up lists.
  virtual void OnMouseEventClosingPopups(TMouseEvent* event) {}
  // Files dragged in from the desktop, the pointer in window UI units: whether a view under the
  // pointer takes them there (false leaves them to the application's own drop handling);
  // the drag leaving or ending; the drop where the last drag step said yes.
  virtual bool OnFileDragOver(const TPointT<int>& position, const TStringDeque& paths) { return false; }
  virtual void OnFileDragLeave() {}
  virtual bool OnFilesDropped(const TPointT<int>& position, const TStringDeque& paths) { return false; }
  // Asked before a close request is carried out; false refuses it.
  virtual bool AcceptsCloseRequest() { return true; }
  // Draws what became dirty in this window and then in its children (Redraw below); the frame
  // loops call it on root windows.
  virtual void Redraw();

  // ---- tree
  TKind Kind() const { return mKind; }
  TWindow* Parent() const { return mParent.Get(); }
  const std::deque<TPtr<TWindow>>& Children() const { return mChildren; }
  // Leaves the children; it calls OnChildRemoved with the child.
  void RemoveChild(TWindow* child);
  // The process-wide number of the window; -1 once its native window was destroyed.
  int32_t Serial() const { return mSerial; }
  static TWindow* WindowWithSerial(int32_t serial);
  // Every live window of the process, in creation order.
  static const std::vector<TWindow*>& AllWindows();

  bool ForwardsKeysToParent() const { return mForwardsKeysToParent; }
  void SetForwardsKeysToParent(bool forwards) { mForwardsKeysToParent = forwards; }
  bool ReceivesMouse() const { return mReceivesMouse; }
  void SetReceivesMouse(bool receives) { mReceivesMouse = receives; }
  // Closes on an outside click, a deactivation or a menu loop; skipped when an owner is looked for.
  bool IsTransient() const { return mTransient; }
  void SetTransient(bool transient) { mTransient = transient; }

  // ---- native window
  TWindowImpl* NativeWindow() const { return mImpl.Get(); }
  // The native window exists and has a handle.
  bool HasNativeWindow() const;
  // The native window exists and is shown.
  bool IsVisible() const;
  bool HasKeyboardFocus() const;
  // The mouse capture of the native window (see TWindowImpl::SetMouseCapture); without a
  // native window there is none.
  bool CaptureMouse();
  void ReleaseMouseCapture();
  bool HasMouseCapture() const;
  // The native window has a handle and IsAlive.
  bool IsOpen() const { return HasNativeWindow() && IsAlive(); }
  bool HidesOnClose() const;
  void Hide();
  // Tears the native window down early; the window object stays and reads as not open.
  void DestroyNativeWindow();

  // ---- geometry: positions in screen pixels, sizes in UI units
  TRatio UIScale() const { return mUIScale; }
  TPointT<int> GetSize() const;
  TPointT<int> GetScreenPosition() const;
  TPointT<int> ScreenToWindow(const TPointT<int>& point) const;
  TPointT<int> WindowToScreen(const TPointT<int>& point) const;
  // The client size in UI units grown by the frame in pixels (used as such for centring).
  TPointT<int> GetFrameSize() const;
  void CentreOnParent();
  void Show(bool maximized, bool activate);
  void Minimize();
  void Maximize();
  // Resizes, centres on the parent (or the screen) and shows activated.
  void ShowCentered(const TPointT<int>& size, bool maximized);

  // ---- closing
  // True when the window was closed (its native window destroyed).
  bool RequestClose();
  // Closes the open pop-up lists below the window; true when one was closed.
  static bool ClosePopups(TWindow* window);
  // Hides the children that hide on close and closes the others; false as soon as one that is
  // open refuses (CanClose with force) or is no longer open.
  bool CloseChildDialogs();
  void CloseAllChildWindows();
  void CloseChildWindowsOfKind(TKind kind);

  // ---- tree queries
  // The innermost modal dialog (pop-up list) in the window's subtree, following the first
  // child on the way that is or holds one; null when there is none.
  static TWindow* FindModalDialog(TWindow* window);
  static TWindow* FindPopup(TWindow* window);
  // Climbs from pop-up lists and transient windows to the first window that is neither.
  static TWindow* NearestNonPopupAncestor(TWindow* window);
  TWindow* Root();
  bool CanActivate() const;
  bool AcceptsMouseEvent(const TMouseEvent& event);
  // 0.6 behind an open modal dialog while visual effects are on, else 1.
  float DimFactor();
  // Also WindowUnderPointer: the program window under the mouse pointer, or null.
  static TWindow* WindowUnderMouse();
  // The window that last took a plain mouse move; the window that held the focus when the
  // application was last deactivated.
  static TWindow* MouseWindow();
  static TWindow* WindowToRefocus();
  static void SetWindowToRefocus(TWindow* window);

  // ---- drawing
  TSurface* Surface() const { return mSurface.Get(); }
  void CreateSurface();

  // ---- titles and keys
  // The caption is the subtitle, " - " when both are set, and the title; an equal text changes
  // nothing.
  void SetTitle(const TString& title);
  void SetSubtitle(const TString& subtitle);
  const TObservableBaseType<TString>& Title() const { return mTitle; }
  const TObservableBaseType<TString>& Subtitle() const { return mSubtitle; }
  TObservableBaseType<TString>& Subtitle() { return mSubtitle; }
  TKeyboardBindings* KeyBindings() const { return mKeyBindings.Get(); }
  // A fresh set that keeps only the note-keys flag of the old one.
  void ResetKeyBindings();

  // The Escape key is held (from the keyboard reader's device state).
  static bool IsEscapeKeyDown();

protected:
  // For windows whose native window is made otherwise than by the installed window system
  // (tests): the creator makes it, null makes none.
  using TNativeWindowCreator = TWindowImpl* (*)(TWindow& owner);
  TWindow(TWindow* parent, TKind kind, TNativeWindowCreator creator);

private:
  friend class TWindowImpl;

  void Construct(TNativeWindowCreator creator, bool useInstalledSystem);
  void ReleaseSerial();
  void OnGraphPortPrefsChanged(TObservable* sender, int code);
  void ApplyUIScaleChange();
  bool RouteKeyboardEvent(TKeyboardEvent& event);
  bool RouteMouseEvent(TMouseEvent& event);
  void RedrawThis();

  TWeakPtr<TWindow> mParent;
  const TKind mKind;
  TPointT<int> mCachedSize;
  TRatio mUIScale{8, 8};
  int32_t mSerial = -1;
  bool mForwardsKeysToParent = false;
  bool mReceivesMouse = true;
  bool mCanBeActivated = true;
  bool mTransient = false;
  TPtr<TSurface> mSurface;
  std::deque<TPtr<TWindow>> mChildren;
  TPtr<TKeyboardBindings> mKeyBindings;
  TPtr<TWindowImpl> mImpl;
  TObservableBaseType<TString> mTitle;
  TObservableBaseType<TString> mSubtitle;
};
