#pragma once

// TWindowImpl: the native side of a TWindow (Window.h): the window system's window with its
// handle, placement, visibility, focus, opacity, caption, input method and modal loop. The
// window system's layer derives it (the X11 window); tests derive a fake. A TWindow owns its
// native window and the native window knows it back by a weak pointer.
//
// The state that does not depend on the window system lives here: the flags the toolkit sets
// (resizable, system caption, closable, hide on close, embedded), the minimum size, the last
// known position and size, the shown / visible / focused / maximised / full-screen states and
// the four notifiers, each notified with code 3 (closed, visibility, focus, moved). Handling
// that every window system shares is here too: what happens when the native window is gone
// (HandleDestroyed), which a window system calls when it learns of the destruction.
//
// The window system installs a TNativeWindowSystem that makes the native windows; without one
// (no display) windows have none.
//
// Sizes are in the owner's UI units, positions in screen pixels. GUI thread only.

#include "app/events/GuiObject.h"
#include "base/core/WeakPtr.h"
#include "base/globals/Singleton.h"
#include "base/values/Point.h"
#include "base/values/Rect.h"
#include "document/Observable.h"

#include <cstdint>
#include <utility>
#include <vector>

class TWindow;

class TWindowImpl : public TGuiObject, public TGlobalStorageAware {
public:
  explicit TWindowImpl(TWindow& owner);
  ~TWindowImpl() override;

  TWindow* Owner() const { return mOwner.Get(); }

  // ---- the window system's part
  // The native window exists (created and not yet destroyed).
  virtual bool HasHandle() const = 0;
  // The window system's id of the window (the X11 window id); 0 without one.
  virtual uint32_t Handle() const = 0;
  // Destroys the native window at once; HandleDestroyed follows before it returns.
  virtual void DestroyHandle() = 0;

  // The handle exists and the window is (shown, visible and not minimised) or force visible.
  virtual bool IsShown() const = 0;
  // The window, or what counts as its own, holds the keyboard focus.
  virtual bool HasFocus() const = 0;
  virtual bool IsIconic() const = 0;
  // This is the application's main window.
  virtual bool IsMainWindow() const;

  // The client size: stored while hidden, else from the window system (the stored UI size
  // when the client still has exactly its pixels).
  virtual TPointT<int> GetSize() const = 0;
  virtual void SetSize(const TPointT<int>& size) = 0;
  virtual void SetPositionAndSize(const TPointT<int>& position, const TPointT<int>& size) = 0;
  // Moves the client area's origin to the position.
  virtual void SetPosition(const TPointT<int>& position) = 0;
  // The top-left of the outer frame.
  virtual TPointT<int> GetOuterPosition() const = 0;
  virtual void CentreOnScreen() = 0;
  // The client area's origin on the screen as the window system reports it now.
  virtual TPointT<int> ClientScreenOrigin() const = 0;
  // The client area's size in pixels as the window system reports it now.
  virtual TPointT<int> ClientPixelSize() const = 0;
  // The frame around the client area in pixels: left, top, right, bottom widths (all 0 for a
  // window without a frame or without a window manager).
  virtual TRectT<int> FrameExtents() const = 0;

  // 0..1; nothing when the value equals the stored one.
  virtual void SetOpacity(float opacity) = 0;
  virtual void Show(bool maximized, bool activate) = 0;
  virtual void Hide() = 0;
  virtual void ShowMinimized() = 0;
  virtual void ShowMaximized() = 0;
  // Makes the window the active one and gives its focus target the keyboard focus.
  virtual void Activate() = 0;
  // After a change of the flags (keeping the minimised and maximised state when asked).
  virtual void UpdateStyle(bool keepMinimizeAndMaximize) = 0;
  // The caption from the owner's title and subtitle.
  virtual void UpdateCaption() = 0;
  // Attaches or detaches the input method after the owner's UsesRawKeys.
  virtual void UpdateImeState() = 0;
  // Runs the window's modal loop until it is no longer visible.
  virtual void RunModal() = 0;
  // Takes the mouse: every mouse event goes to this window, wherever the pointer is, until
  // the next button release or ReleaseMouseCapture. False when the window system refuses
  // (another client holds the pointer) or has no such thing.
  virtual bool SetMouseCapture() { return false; }
  virtual void ReleaseMouseCapture() {}
  virtual bool HasMouseCapture() const { return false; }

  // ---- shared state
  TPointT<int> MinimumSize() const { return mMinimumSize; }
  void SetMinimumSize(const TPointT<int>& size) { mMinimumSize = size; }
  TPointT<int> StoredPosition() const { return mPosition; }
  TPointT<int> StoredSize() const { return mSize; }

  bool IsEmbedded() const { return mEmbedded; }
  void SetEmbedded(bool embedded) { mEmbedded = embedded; }
  bool IsResizable() const { return mResizable; }
  void SetResizable(bool resizable) { mResizable = resizable; }
  bool HasSystemCaption() const { return mSystemCaption; }
  void SetSystemCaption(bool systemCaption) { mSystemCaption = systemCaption; }
  bool IsClosable() const { return mClosable; }
  void SetClosable(bool closable) { mClosable = closable; }
  bool HidesOnClose() const { return mHideOnClose; }
  void SetHideOnClose(bool hide) { mHideOnClose = hide; }
  bool IsShownFlag() const { return mShown; }
  bool IsVisibleFlag() const { return mVisible; }
  bool IsFocusedFlag() const { return mFocused; }
  float Opacity() const { return mOpacity; }
  bool IsMaximized() const { return mMaximized; }
  bool IsFullScreen() const { return mFullScreen; }
  void SetFullScreen(bool fullScreen) { mFullScreen = fullScreen; }
  bool IsInModalLoop() const { return mInModalLoop; }

  // Areas (UI units) that the window system asked to paint while it could not be painted;
  // the next redraw presents them.
  void AddPendingExposure(const TRectT<int>& area) { mPendingExposures.push_back(area); }
  std::vector<TRectT<int>> TakePendingExposures() { return std::exchange(mPendingExposures, {}); }

  TObservableBang mClosedNotifier;
  TObservableBang mVisibilityNotifier;
  TObservableBang mFocusNotifier;
  TObservableBang mMovedNotifier;

protected:
  // The window system learnt that the native window is gone (destroyed by us or by others):
  // the owner is closed, leaves its parent, the activation moves on to the window that
  // should have it, and the owner lives on at least until the GUI role's next commands ran.
  // The derived class has already forgotten its handle.
  void HandleDestroyed();

  // Visible, focused: the state changes with their owner calls and notifications.
  void ChangeVisible(bool visible);
  void ChangeFocused(bool focused, TWindow* newFocusWindow);

  TPointT<int> mMinimumSize;
  TPointT<int> mPosition;
  TPointT<int> mSize;
  bool mEmbedded = false;
  bool mResizable = false;
  bool mSystemCaption = false;
  bool mClosable = true;
  bool mHideOnClose = false;
  bool mShown = false;
  bool mVisible = false;
  bool mForceVisible = false;
  bool mFocused = false;
  float mOpacity = 1.0f;
  bool mMaximized = false;
  bool mFullScreen = false;
  bool mInModalLoop = false;
  int32_t mCloseNesting = 0;

private:
  TWeakPtr<TWindow> mOwner;
  std::vector<TRectT<int>> mPendingExposures;
};

// The window system's maker of native windows and its questions about them.
class TNativeWindowSystem {
public:
  virtual ~TNativeWindowSystem() = default;
  // A new, hidden native window for the window; throws a TReadableException when the window
  // system refuses.
  virtual TWindowImpl* CreateWindowImpl(TWindow& owner) = 0;
  // The program's native window under the pointer, innermost first; null when the pointer is
  // over no program window, or when another client's window holds the pointer grab.
  virtual TWindowImpl* WindowImplUnderPointer() = 0;
};

// Null uninstalls. The system must outlive its installation.
void InstallNativeWindowSystem(TNativeWindowSystem* system);
TNativeWindowSystem* InstalledNativeWindowSystem();
