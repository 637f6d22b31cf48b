#pragma once

// TViewWindow: a window that shows one view tree. It owns the tree's root (a TMainFrameView)
// and one mouse and one keyboard event handler for it, forwards every window notification to
// them, and groups the document changes of one gesture into one undo step (a maneuver):
//
//   mouse press ... drags ... plain release       one maneuver (a release with a modifier or
//                                                  another button held does not end it)
//   each wheel step                                one maneuver
//   key press ... its repeats ... real release     one maneuver
//
// A maneuver still open when the window is deactivated or destroyed is ended by a command
// posted to the GUI role (after the current event); on application deactivation at once.
//
// The window-finding functions below place new dialogs and pop-ups. GUI thread only.

#include "app/windows/Window.h"
#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/threads/Command.h"
#include "gui/core/DragContent.h"
#include "gui/core/MainFrameView.h"

class TDocumentRoot;
class TKeyboardEventHandler;
class TMouseEventHandler;

class TViewWindow : public TWindow, public TMainFrameHolder {
public:
  enum TManeuverOrigin : int32_t {
    kNoManeuver = 0,
    kKeyManeuver = 1,
    kMouseManeuver = 2,
  };

  TViewWindow(TWindow* parent, TKind kind);
  ~TViewWindow() override;

  // ---- window slots (the toolkit's names in the comments)
  // OnWindowDestroyed.
  void OnClosed() override;
  void OnResized() override;
  // OnSurfaceCreated.
  void Refresh() override;
  // OnChildWindowAdded / OnChildWindowRemoved.
  void OnChildAdded(TWindow* child) override;
  void OnChildRemoved(TWindow* child) override;
  // OnShownChanged.
  void OnVisibilityChanged() override;
  // OnActivated / OnDeactivated.
  void OnFocusGained() override;
  void OnFocusLost(TWindow* newFocusWindow) override;
  void OnAppActivated() override;
  void OnAppDeactivated() override;
  std::vector<TRectT<int>> CollectDirtyRects() override;
  void InvalidateAll() override;
  // OnDismissPopups.
  void OnEnterMenuLoop() override;
  // OnFontsChanged.
  void OnUIScaleChanged() override;
  void OnClipboardChanged() override;
  void OnHardwareDevicesChanged() override;
  // WantsRawKeys: false while the focus view takes input-method text.
  bool UsesRawKeys() const override;
  // TextInputPosition: the focus view's input-method position, (0, 0) without one.
  TPointT<int> TextCaretPosition() const override;
  // OnTextInput: to the focus view when it accepts input-method text.
  void InsertTextIntoFocusedField(const TString& text) override;
  void OnKeyEvent(TKeyboardEvent* event) override;
  void OnMouseEvent(TMouseEvent* event) override;
  // OnPopupClosingRelease.
  void OnMouseEventClosingPopups(TMouseEvent* event) override;
  // Files dragged in from the desktop go to the view under the pointer that accepts a "File"
  // drag (as a copy), with the enter, move and leave of a drag inside the editor.
  bool OnFileDragOver(const TPointT<int>& position, const TStringDeque& paths) override;
  void OnFileDragLeave() override;
  bool OnFilesDropped(const TPointT<int>& position, const TStringDeque& paths) override;

  // ---- the tree
  void SetMainFrameView(TMainFrameView* frame);
  TMainFrameView* MainFrameView() const { return mFrame.Get(); }
  TMainFrameView* HeldMainFrameView() const override { return mFrame.Get(); }
  TDocumentRoot* HeldDocumentRoot() const override { return DocumentRoot(); }
  TMouseEventHandler* MouseHandler() const { return mMouseHandler.Get(); }
  TKeyboardEventHandler* KeyboardHandler() const { return mKeyboardHandler.Get(); }

  // ---- undo grouping
  // The own root, else the first one up the parent view windows.
  TDocumentRoot* DocumentRoot() const;
  void SetDocumentRoot(TDocumentRoot* root);
  TManeuverOrigin ManeuverOrigin() const { return mOrigin; }
  // Whether the document root is locked by another thread role; painting then waits. Nothing
  // locks documents across roles yet, so this answers false.
  virtual bool IsDocumentRootLockedByOtherRole() const { return false; }
  // Runs the native modal loop; afterwards the gesture that opened it keeps grouping.
  void RunModal();

  void InvalidateTree();
  void NotifySkinChangedTree();

protected:
  // For windows whose native window is made otherwise (tests).
  TViewWindow(TWindow* parent, TKind kind, TNativeWindowCreator creator);

  // Closes the window from inside a notification of one of its own views, once: the window
  // keeps itself alive until a command posted to the GUI role, after that notification, lets
  // it go.
  void RequestCloseAfterNotification();

private:
  void SizeFrameToWindow();
  void PostPendingManeuverClose();

  TManeuverOrigin mOrigin = kNoManeuver;
  TPtr<TMainFrameView> mFrame;
  TPtr<TMouseEventHandler> mMouseHandler;
  TPtr<TKeyboardEventHandler> mKeyboardHandler;
  TWeakPtr<TDocumentRoot> mDocumentRoot;
  // The desktop's drag of files while it is over this window.
  TPtr<TDragContent> mFileDrag;
  bool mCloseAfterNotificationRequested = false;
};

// Ends the document root's open maneuver when the root still lives and one is open.
class TViewWindowClosePendingManeuverCommand : public TCommand {
public:
  explicit TViewWindowClosePendingManeuverCommand(TDocumentRoot* root);
  void Execute() override;

private:
  TWeakPtr<TDocumentRoot> mRoot;
};

// The first window (creation order) with a native window that holds the keyboard focus.
TWindow* TopmostDialog();
// The innermost open dialog of the application's main window, else the main window.
TWindow* DefaultParentWindow();
// The first non-transient window up from the view's window when it is visible, else
// DefaultParentWindow.
TWindow* OwnerWindowOf(TView* view);
