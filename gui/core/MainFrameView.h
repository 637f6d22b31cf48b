#pragma once

// TMainFrameView: the root view of every window that shows a view tree. It owns the window's
// dirty rectangles (window coordinates, UI units) and paints them once per frame, holds the
// keyboard focus of the window and remembers the previous one, and is the last stop of key
// dispatch. A frame without a window can be built, laid out and painted into any surface
// (tests, captures).
//
// Dirty rectangles: empty ones and ones inside a queued one are ignored; before a paint the
// list is cut to what is not contained in a larger entry, and 128 or more are grouped into
// max(12, 20 · ⌊log10 n⌋) bounding boxes. Both containment tests look only at the rectangles
// a grid lists by place (TDirtyRectGrid), the merge before a paint at the one that queueing
// filled, so queueing and merging stay near-linear in the count. GUI thread only.

#include "base/core/WeakPtr.h"
#include "document/Observable.h"
#include "gui/core/DirtyRectGrid.h"
#include "gui/core/FocusRootView.h"

#include <deque>
#include <cstdint>
#include <typeindex>
#include <utility>
#include <vector>

class TDocumentRoot;
class TKeyboardBindings;

// What a window that shows a main frame answers about it (the view window implements it).
class TMainFrameHolder {
public:
  virtual ~TMainFrameHolder() = default;
  virtual TMainFrameView* HeldMainFrameView() const = 0;
  // The document root whose maneuvers group the window's gestures, or null.
  virtual TDocumentRoot* HeldDocumentRoot() const = 0;
};

// The key-binding layer's side of key dispatch: whether a binding set holds any category, and
// running the bindings of the category chosen by a view class's type. By default the windows'
// key-binding documents answer themselves (TKeyboardBindings::InvokeBindings); installing
// another replaces them, installing null puts the default back.
class TKeyBindingDispatcher {
public:
  virtual ~TKeyBindingDispatcher() = default;
  virtual bool HasCategories(const TKeyboardBindings& bindings) const = 0;
  virtual bool InvokeBindings(TKeyboardBindings& bindings, std::type_index category, const TKeyboardKey& key,
                              int released, int repeat) = 0;
};
void InstallKeyBindingDispatcher(TKeyBindingDispatcher* dispatcher);
TKeyBindingDispatcher* InstalledKeyBindingDispatcher();

class TMainFrameView : public TFocusRootView, public TFocusKeeper {
public:
  TMainFrameView();

  bool IsMainFrame() const override { return true; }
  // While a transient child window of the frame's window is open.
  bool WantsMouseCapture(int x, int y, int modifiers) override;
  // Collects the open transient child windows; handled when there was one.
  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  // Closes the collected windows; handled when there were some.
  bool OnLeftButtonUp(int x, int y, int modifiers) override;
  // Key dispatch: the focused view's binding category, the focused view, the frame's category.
  bool OnKeyDown(const TKeyboardKey& key, int released, int repeat) override;
  // Fills what lies outside the frame on a larger surface with Main_Back.
  void Draw(TSurface& port) override;
  void OnSkinChanged() override;

  // ---- slots, in order
  virtual void OnWindowOpened() {}
  virtual void OnWindowClosing(TMainFrameView* next) {}
  // When the window is activated and no view has the focus, and for ReleaseFocus.
  TFocusRootView* InitialFocusView() override { return this; }
  // The focus views FocusNextView and FocusPreviousView move along; none by default.
  virtual void FocusCycleViews(std::vector<TFocusRootView*>& views) {}
  // True blocks the window's mouse and key delivery.
  virtual bool IsInputBlocked() { return false; }
  virtual void OnWindowDeactivated(TWindow* other) {}
  virtual void OnWindowActivated() {}
  virtual void OnHardwareDevicesChanged() {}
  virtual void OnPopupsDismissed() {}
  virtual void OnAppActivated() {}
  virtual void OnAppDeactivated() {}

  // ---- the view window's entry points
  void HandleWindowActivated();
  void HandleWindowDeactivated(TWindow* other);
  void DismissPopups();
  void HandleAppDeactivated();
  void FocusNextView();
  void FocusPreviousView();

  // Notified with code 3 after every skin change.
  TObservableBang mSkinNotifier;

  // ---- window
  TWindow* FrameWindow() const override { return mWindow.Get(); }
  void SetFrameWindow(TWindow* window);

  // ---- focus (the focus view and the previous one: TFocusKeeper)
  TFocusRootView* KeeperView() override { return this; }

  // ---- dirty rectangles
  void AddDirtyRect(const TRectT<int>& rect);
  const std::vector<TRectT<int>>& DirtyRects() const { return mDirtyRects; }
  // Paints every queued rectangle into the surface (merged first) and answers them; the list
  // is empty afterwards.
  std::vector<TRectT<int>> PaintDirtyRects(TSurface& surface);
  // What a merge works in; kept by the frame so that a paint allocates nothing once the
  // buffers have grown to the frame's busiest one.
  struct TDirtyRectMergeBuffers {
    TDirtyRectGrid mGrid;
    std::vector<std::pair<uint64_t, uint32_t>> mOrder;
    std::vector<std::pair<uint64_t, uint32_t>> mSpareOrder;
    std::vector<TRectT<int>> mRects;
    std::vector<TRectT<int>> mKept;
  };
  // The merge before a paint, exposed for its tests.
  static void MergeDirtyRects(std::vector<TRectT<int>>& rects);
  static void MergeDirtyRects(std::vector<TRectT<int>>& rects, TDirtyRectMergeBuffers& buffers);

private:
  // The open transient child windows of the frame's window.
  std::vector<TWindow*> OpenTransientChildren() const;
  void MoveFocus(int step);
  // The merge of the queue before a paint: as MergeDirtyRects, its containment cut asked of
  // the queue's own grid.
  void MergeQueuedDirtyRects();
  // Groups 128 or more rectangles into bounding boxes.
  static void GroupDirtyRects(std::vector<TRectT<int>>& rects, TDirtyRectMergeBuffers& buffers);

  std::vector<TRectT<int>> mDirtyRects;
  // The queued rectangles by place, for the containment test of a new one.
  TDirtyRectGrid mDirtyRectGrid;
  TDirtyRectMergeBuffers mMergeBuffers;
  TWeakPtr<TWindow> mWindow;
  std::deque<TWeakPtr<TWindow>> mWindowsToClose;
};
