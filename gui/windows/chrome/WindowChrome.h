#pragma once

// The toolkit's own window chrome, for windows that do not use the window manager's frame:
//
//   TWindowCaption        background, icon, title, drag bar and the Minimize, Maximize (or
//                         Restore) and Close buttons
//   TWindowDragBar        moves the window while dragged; a double click maximises or restores
//   TWindowResizeBorder   a 3-wide border whose edges and corners resize the window
//   TWindowResizeCorner   a grip in the bottom-right corner that resizes the window
//
// Each lives in a view tree of the window it acts on and holds that window weakly: when the
// window is gone, buttons and drags do nothing. Drags work in screen pixels (the cursor's
// pointer position); client sizes convert with the window's UI scale. GUI thread only.
//
//   TPtr<TWindowCaption> caption = new TWindowCaption(window, TWindowCaption::kCloseButton);
//   caption->SetPosition(1, 1);
//   caption->SetSize(width - 2, 22);

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "gui/core/View.h"

class TBackgroundView;
class TBitmapView;
class TButton;
class TContextMenu;
class TObservable;
class TRecolorableBitmapView;
class TTextView;
class TWindow;

class TWindowDragBar : public TView {
public:
  explicit TWindowDragBar(TWindow* window);

  bool WantsMouseCapture(int x, int y, int modifiers) override;
  void OnCaptureStarted(int x, int y, int modifiers) override;
  bool OnLeftDoubleClick(int x, int y, int modifiers) override;
  bool OnMouseDrag(int x, int y, int modifiers) override;
  void OnMouseEnter(int x, int y, int modifiers) override;
  void OnMouseLeave(int x, int y, int modifiers) override;

  // 1: the bar always moves the window; 0: only while the graph port is windowed.
  int DragMode() const { return mDragMode; }
  void SetDragMode(int mode) { mDragMode = mode; }

private:
  bool MayMove() const;

  TWeakPtr<TWindow> mWindow;
  int mDragMode = 1;
  TPointT<int> mGrabOffset;
};

class TWindowCaption : public TView {
public:
  enum TButtonFlag : int {
    kCloseButton = 1,
    kMaximizeButton = 2,
    kMinimizeButton = 4,
  };

  TWindowCaption(TWindow* window, int buttonFlags);

  void OnResized() override;

  int ButtonFlags() const { return mButtonFlags; }
  // File name of the window's subtitle (its document path), " - " when both are set, title.
  TString TitleText() const;
  void RefreshTitle();
  void RefreshFocusLook();
  // The icon's click: the window menu (Restore, Minimize, Maximize, Close) at the icon's
  // bottom-left corner. Nothing while the window is gone.
  void OpenWindowMenu();
  // The open window menu, or null.
  TContextMenu* WindowMenu() const { return mWindowMenu.Get(); }
  bool IsDragBarShown() const { return mDragBarShown; }
  void SetDragBarShown(bool shown);

  TBackgroundView* Background() const { return mBackground.Get(); }
  TTextView* Title() const { return mTitle.Get(); }
  TBitmapView* Icon() const { return mIcon.Get(); }
  TWindowDragBar* DragBar() const { return mDragBar.Get(); }
  TButton* CloseButton() const { return mCloseButton.Get(); }
  TButton* MaximizeButton() const { return mMaximizeButton.Get(); }
  TButton* MinimizeButton() const { return mMinimizeButton.Get(); }

private:
  void OnWindowNotification(TObservable* sender, int code);
  void RefreshMaximizeBitmaps();
  void ToggleMaximized();
  void MinimizeWindow();
  void CloseWindow();

  TWeakPtr<TWindow> mWindow;
  TPtr<TBackgroundView> mBackground;
  TPtr<TTextView> mTitle;
  TPtr<TBitmapView> mIcon;
  TPtr<TWindowDragBar> mDragBar;
  TPtr<TButton> mMinimizeButton;
  TPtr<TButton> mMaximizeButton;
  TPtr<TButton> mCloseButton;
  TWeakPtr<TContextMenu> mWindowMenu;
  bool mDragBarShown = true;
  int mButtonFlags;
};

class TWindowResizeBorder : public TView {
public:
  static constexpr int kThickness = 3;

  explicit TWindowResizeBorder(TWindow* window);

  // The zone of a point of a border of the size: 0 top, 1 top-right, 2 right, 3 bottom-right,
  // 4 bottom, 5 bottom-left, 6 left, 7 top-left; -1 outside the border or in the inner area.
  static int ZoneAt(int x, int y, int width, int height);
  // The cursor of a zone: 20 vertical, 21 horizontal, 22 and 23 the diagonals; -1 for none.
  static int ZoneCursor(int zone);

  bool WantsMouseCapture(int x, int y, int modifiers) override;
  void OnCaptureStarted(int x, int y, int modifiers) override;
  bool OnMouseDrag(int x, int y, int modifiers) override;
  bool OnMouseMove(int x, int y, int modifiers) override;
  void OnMouseEnter(int x, int y, int modifiers) override;
  void OnMouseLeave(int x, int y, int modifiers) override;
  bool ContainsPoint(int x, int y) const override;
  void Draw(TSurface& port) override;

  // The zone of a window point (window coordinates); -1 while the window may not be resized.
  int ZoneAtWindowPoint(int x, int y) const;
  int DragZone() const { return mZone; }

private:
  bool MayResize() const;
  void UpdateCursor(int x, int y);

  TWeakPtr<TWindow> mWindow;
  TPointT<int> mGrabOffset;
  int mZone = -1;
  TPointT<int> mStartPosition;
  TPointT<int> mStartSize;
};

class TWindowResizeCorner : public TView {
public:
  explicit TWindowResizeCorner(TWindow* window);

  bool WantsMouseCapture(int x, int y, int modifiers) override;
  void OnCaptureStarted(int x, int y, int modifiers) override;
  bool OnMouseDrag(int x, int y, int modifiers) override;
  void OnSkinChanged() override;

  bool IsEnabled() const { return mEnabled; }
  void SetEnabled(bool enabled) { mEnabled = enabled; }
  TRecolorableBitmapView* Grip() const { return mGrip.Get(); }

private:
  TWeakPtr<TWindow> mWindow;
  bool mEnabled = true;
  TPointT<int> mGrabOffset;
  TPointT<int> mStartPosition;
  TPointT<int> mStartSize;
  TPtr<TRecolorableBitmapView> mGrip;
};
