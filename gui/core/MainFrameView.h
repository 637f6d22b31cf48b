#pragma once

// TMainFrameView: the root view of every window that shows a view tree. It owns the window's
// dirty rectangles (window coordinates, UI units) and paints them once per frame, holds the
// keyboard focus of the window and remembers the previous one, and is the last stop of key
// dispatch. A frame without a window can be built, laid out and painted into any surface
// (tests, captures).
//
// Dirty rectangles: empty ones and ones inside a queued one are ignored; before a paint the
// list is cut to what is not contained in a larger entry, and 128 or more are grouped into
// max(12, 20 · ⌊log10 n⌋) bounding boxes. GUI thread only.

#include "base/core/WeakPtr.h"
#include "gui/core/FocusRootView.h"

#include <vector>

class TMainFrameView : public TFocusRootView {
public:
  TMainFrameView();
  ~TMainFrameView() override;

  bool IsMainFrame() const override { return true; }

  // ---- slots, in order
  virtual void OnWindowOpened() {}
  virtual void OnWindowClosing(TMainFrameView* next) {}
  // When the window is activated and no view has the focus, and for ReleaseFocus.
  virtual TFocusRootView* InitialFocusView() { return this; }

  // ---- window
  TWindow* FrameWindow() const { return mWindow.Get(); }
  void SetFrameWindow(TWindow* window);

  // ---- focus
  // The focus view (null or the frame itself when no view has it).
  TFocusRootView* FocusView() const { return mFocusView.Get(); }
  // The previous focus view, also the one remembered while the window is inactive.
  TFocusRootView* SavedFocusView() const { return mSavedFocusView.Get(); }

  // ---- dirty rectangles
  void AddDirtyRect(const TRectT<int>& rect);
  const std::vector<TRectT<int>>& DirtyRects() const { return mDirtyRects; }
  // Paints every queued rectangle into the surface (merged first) and answers them; the list
  // is empty afterwards.
  std::vector<TRectT<int>> PaintDirtyRects(TSurface& surface);
  // The merge before a paint, exposed for its tests.
  static void MergeDirtyRects(std::vector<TRectT<int>>& rects);

private:
  friend class TFocusRootView;

  std::vector<TRectT<int>> mDirtyRects;
  TWeakPtr<TWindow> mWindow;
  TWeakPtr<TFocusRootView> mFocusView;
  TWeakPtr<TFocusRootView> mSavedFocusView;
};
