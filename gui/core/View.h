#pragma once

// TView: a rectangle in a window's tree of views. It has a position relative to its parent, a
// size, an ordered list of children (first = bottom-most, drawn first; last = top-most, hit
// first), a visibility flag and the virtual hooks of drawing, events and geometry changes.
// Only a tree whose root is a main frame (TMainFrameView) is drawn and receives events;
// other trees can be built and sized.
//
//   TPtr<TView> panel = new TView();
//   frame->InsertChild(panel.Get(), frame->ChildCount());   // appends; 0 would prepend
//   panel->SetPosition(10, 10);
//   panel->SetSize(200, 100);                                // invalidates old and new area
//
// Every setter compares first and does nothing when unchanged; on a change it invalidates the
// old area, stores, calls the view's own hook, then the parent's child hook, and invalidates
// the new area. Absolute positions and clip rectangles are cached and recomputed down the
// changed subtree only.
//
// The parent owns its children (counted references); parent and main-frame links are plain
// pointers, valid because a view detaches its children before it dies. The view owns its
// linked values. The implementation is split by concern: ViewTree.cpp, ViewGeometry.cpp,
// ViewDrawing.cpp, ViewEvents.cpp, ViewChildren.cpp. GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "base/values/Rect.h"
#include "gui/core/GuiEventTarget.h"

#include <functional>
#include <vector>

class TBackgroundView;
class TBitmap;
class TButton;
class TFocusKeeper;
class TFocusRootView;
class TLengthPolicy;
class TLinkedViewValueBase;
class TMainFrameView;
class TSizePolicy;
class TSurface;
class TTextView;
class TWindow;

class TView : public TGuiEventTarget {
public:
  TView();
  ~TView() override;

  // ---- overrides of the event target
  bool HandleMouseEvent(int x, int y, int code, int modifiers) override;
  void UpdateHover(int x, int y, int modifiers) override;
  bool HandleRawKey(const TKeyboardKey& key, int released, int repeat) override;
  void PropagateState(int state) override;
  bool IsHit(int x, int y) override;

  // ---- timers: a view has at most one, and its destructor stops it. Starting a view that
  // has one already changes nothing. Each calls OnTimerTick (GUI thread).
  void StartFrameTimer(int frames);
  void StartTimer(int milliseconds);
  void StopTimer();
  bool HasTimer() const;

  // ---- slots, in order
  // Called by the timer dispatcher for a view that started a timer.
  virtual void OnTimerTick() {}
  virtual bool IsMainFrame() const { return false; }
  // Window coordinates; false when unsized or hidden (itself or an ancestor). The clip is not
  // consulted: a child sticking out of its parent is hit there.
  virtual bool ContainsPoint(int x, int y) const;
  // Whether a visible child covers the absolute rectangle opaquely (recursive).
  virtual bool IsCoveredOpaque(const TRectT<int>& rect) const;
  virtual void Draw(TSurface& port) {}
  // Whether Draw paints where the children may cover it: then a view drawn before its children
  // looks for what its opaque children leave uncovered, to fill only that (DrawTree). Either
  // answer gives the same pixels (the children paint over what they cover); a view that paints
  // nothing there spares the search by saying no.
  virtual bool PaintsUnderChildren() const { return true; }
  // Painted after the children.
  virtual void DrawOverlay(TSurface& port) {}
  // In the update pass, after the linked values were refreshed.
  virtual void OnUpdate() {}
  virtual void OnAddedToParent() {}
  virtual void OnRemovedFromParent() {}
  // On every view of a subtree that has just come under a (different) main frame.
  virtual void OnAttachedToMainFrame() {}
  virtual void OnChildAdded(TView* child) {}
  virtual void OnChildRemoved(TView* child) {}
  virtual void OnChildrenSwapped(TView* first, TView* second) {}
  virtual void OnResized() {}
  virtual void OnChildResized(TView* child) {}
  // After the view's own policy was replaced.
  virtual void OnSizePolicyChanged() {}
  virtual void OnChildSizePolicyApplied(TView* child) {}
  // Applies a child's relative lengths (the parent's size times the fraction).
  virtual void LayoutChild(TView* child);
  // Whether a child with the length may be sized by this container: manual or relative.
  virtual bool ChildHasFlexibleSize(const TLengthPolicy& length) const;
  virtual void OnMoved() {}
  virtual void OnChildMoved(TView* child) {}
  virtual void OnClipRectChanged() {}
  // On every view of the subtree after SetVisible.
  virtual void OnVisibilityChanged() {}
  virtual void OnChildVisibilityChanged(TView* child) {}
  virtual TString TooltipText() const;
  // The clicked-since-enter flag: tooltips stay hidden over a view that was clicked.
  virtual bool IsPressed() const { return mClickedSinceEnter; }
  virtual void OnMouseCursorChanged(int shape) {}
  virtual void OnSkinChanged() {}
  // The fonts or the UI scale changed; text views size themselves to their text again.
  virtual void OnFontsChanged() {}
  virtual void OnClipboardChanged() {}
  virtual void OnFocusChanged(TFocusRootView* previous, TFocusRootView* next, bool inFocusChain) {}

  // ---- tree
  TView* Parent() const { return mParent; }
  const std::vector<TPtr<TView>>& Children() const { return mChildren; }
  int ChildCount() const { return static_cast<int>(mChildren.size()); }
  TView* ChildAt(int index) const { return mChildren[size_t(index)].Get(); }
  // Index child count appends, 0 prepends; a view that has a parent leaves it first.
  void InsertChild(TView* view, int index);
  // Nothing when the view is not a child. The caller's reference keeps it alive.
  void RemoveChild(TView* view);
  void SwapChildren(TView* first, TView* second);
  TView* RootView();
  // The root when it is a main frame, else null (cached).
  TMainFrameView* MainFrame() const { return mMainFrame; }
  // The same main frame as the keeper of its tree's focus (FocusRootView.h), or null.
  TFocusKeeper* MainFrameFocus() const;
  // The main frame's window, or null.
  TWindow* Window() const;

  // ---- geometry
  const TPointT<int>& Position() const { return mPosition; }
  const TPointT<int>& AbsolutePosition() const { return mAbsolutePosition; }
  const TPointT<int>& Size() const { return mSize; }
  int Width() const { return mSize.mX; }
  int Height() const { return mSize.mY; }
  bool IsUnsized() const { return mSize.mX < 1 || mSize.mY < 1; }
  // The view's own rectangle in window coordinates.
  TRectT<int> AbsoluteRect() const { return {mAbsolutePosition.mX, mAbsolutePosition.mY, mSize.mX, mSize.mY}; }
  // The absolute rectangle the view may paint in: its own cut by the parent's clip.
  const TRectT<int>& ClipRect() const { return mClipRect; }
  void SetPosition(int x, int y);
  void SetSize(int width, int height);
  // Never null; the shared default (both lengths manual) at construction.
  const TSizePolicy& SizePolicy() const { return *mSizePolicy; }
  // Nothing when both lengths equal the current ones; else stores, OnSizePolicyChanged, and
  // the parent applies relative lengths and gets OnChildSizePolicyApplied.
  void SetSizePolicy(TSizePolicy* policy);
  void SetLengthPolicies(TLengthPolicy* horizontal, TLengthPolicy* vertical);
  bool IsVisible() const { return mVisible; }
  // The view and all its ancestors are visible.
  bool IsVisibleInTree() const;
  void SetVisible(bool visible);
  // The pointer in the window's coordinates, (-1, -1) without main frame or window.
  TPointT<int> MouseWindowPosition() const;
  void SetMouseWindowPosition(const TPointT<int>& point);
  bool IsMouseOver() const;
  bool IsMouseInside() const { return mMouseInside; }

  // ---- redraw
  void Invalidate();
  // The rectangle relative to the view.
  void InvalidateRect(const TRectT<int>& rect);
  int RedrawLockCount() const { return mRedrawLockCount; }
  void LockRedraw() { ++mRedrawLockCount; }
  // Invalidates once when the count returns to zero.
  void UnlockRedraw();
  // Paints the view where its clip meets the port's, itself before or after its children as
  // DrawsItselfFirst says; a view drawn first skips what its visible opaque children cover.
  void DrawTree(TSurface& port);
  // 1: the view draws itself and then its children; other values: children first.
  int DrawsItselfFirst() const { return mDrawsItselfFirst; }
  void SetDrawsItselfFirst(int first) { mDrawsItselfFirst = first; }

  // ---- cursor and tooltip
  int Cursor() const { return mCursor; }
  // Answers 0; the shape applies at once while the pointer is over the view or it holds the
  // capture. A view that hid the cursor (9) always gets it back: -1 then shows the arrow.
  int SetCursor(int shape);
  void SetTooltip(const TString& text);
  const TString& Tooltip() const { return mTooltip; }
  void SetTooltipProvider(std::function<TString()> provider) { mTooltipProvider = std::move(provider); }
  // The provider's text, else the stored tooltip, else TooltipText.
  TString ResolveTooltipText() const;
  TView* TooltipViewAt(int x, int y);
  TView* CursorViewAt(int x, int y);

  // ---- mouse gestures (the capture view asks about itself)
  // Moved more than 4 px on an axis from the capture point, or held more than 250 ms.
  bool IsDragGesture(int x, int y) const;
  // Held more than 180 ms and stayed within 4 px of the capture point on both axes.
  bool IsLongPress(int x, int y) const;

  // ---- keyboard focus
  bool IsInFocusChain() const { return mInFocusChain; }
  // Marks the subtree; views whose flag changes (or that are the previous or next focus view)
  // get OnFocusChanged. Parent first.
  void SetFocusChainState(TFocusRootView* previous, TFocusRootView* next, bool inFocusChain);

  // ---- passes
  // The update pass: linked values in order, OnUpdate, then the visible children.
  void RefreshLinkedValues();
  void AddLinkedValue(TLinkedViewValueBase* link);
  void RemoveLinkedValue(TLinkedViewValueBase* link);
  int LinkedValueCount() const { return static_cast<int>(mLinkedValues.size()); }
  void NotifySkinChanged();
  void NotifyFontsChanged();
  void NotifyClipboardChanged();

  // ---- child builders (the returned view is owned by this one)
  TView* AddEmptyView(const TPointT<int>& size);
  // A push button with the text or the two bitmaps (raised, pressed), placed, sized and
  // appended; the callbacks become its left- and right-click actions
  // (ButtonBuilders.cpp, beside the button).
  TButton* AddTextButton(const TPointT<int>& position, const TPointT<int>& size, const TString& text,
                         std::function<void()> leftClick, std::function<void()> rightClick);
  TButton* AddTextButton(const TPointT<int>& position, const TPointT<int>& size, const TString& text,
                         void (*click)());
  TButton* AddBitmapButton(const TPointT<int>& position, const TPointT<int>& size, TBitmap* bitmap,
                           TBitmap* secondBitmap, std::function<void()> leftClick,
                           std::function<void()> rightClick);
  TButton* AddBitmapButton(const TPointT<int>& position, const TPointT<int>& size, TBitmap* bitmap,
                           TBitmap* secondBitmap, void (*click)());
  // A text view with the text, colour style, alignment and font role, placed, sized and
  // appended (StaticViewBuilders.cpp, beside the static views).
  TTextView* AddTextView(const TPointT<int>& position, const TPointT<int>& size, const TString& text,
                         int colourStyle = 1, int alignment = 0, int fontRole = 0);
  // A background view of the style, placed, sized and appended.
  TBackgroundView* AddBackgroundView(const TPointT<int>& position, const TPointT<int>& size, int style);

protected:
  // Ends what input is bound to the subtree: the drag whose source it is, its capture.
  void DetachFromInput();
  void StoreClickedSinceEnter(bool clicked) { mClickedSinceEnter = clicked; }

private:
  friend class TCaptureView;
  friend class TMainFrameView;

  void SetParent(TView* parent);
  // The hook of every view below, then of this one (children first); each redrawn on request.
  void NotifyTree(void (TView::*hook)(), bool redraw);
  // Draw in the port's clip, skipped when visible opaque children cover all of it; its opaque
  // tile fills leave out what they cover.
  void DrawUncovered(TSurface& port);
  void UpdateMainFrameLink();
  void StoreMainFrameLink(TMainFrameView* frame);
  bool UpdateAbsolutePosition(const TPointT<int>& parentPosition);
  bool UpdateClipRect(const TRectT<int>& parentClip, bool force);
  void RunAttachedToMainFrame();
  void RunVisibilityChanged();
  void InvalidateArea(const TRectT<int>& areaInParent);
  TRectT<int> ParentClip() const;
  TPointT<int> ParentAbsolutePosition() const;

  TPointT<int> mAbsolutePosition;
  TPointT<int> mPosition;
  TPointT<int> mSize;
  TRectT<int> mClipRect;
  bool mVisible = true;
  bool mInFocusChain = false;
  bool mMouseInside = false;
  bool mClickedSinceEnter = false;
  int mRedrawLockCount = 0;
  int mDrawsItselfFirst = 1;
  TPtr<TSizePolicy> mSizePolicy;
  TMainFrameView* mMainFrame = nullptr;
  TView* mParent = nullptr;
  std::vector<TPtr<TView>> mChildren;
  std::vector<TLinkedViewValueBase*> mLinkedValues;
  TString mTooltip;
  std::function<TString()> mTooltipProvider;
  int mCursor = -1;
};

// Holds a view's redraw lock for its scope; the view is invalidated once at the end.
class TRedrawLock {
public:
  explicit TRedrawLock(TView* view) : mView(view) {
    if (mView) {
      mView->LockRedraw();
    }
  }
  ~TRedrawLock() {
    if (mView) {
      mView->UnlockRedraw();
    }
  }
  TRedrawLock(const TRedrawLock&) = delete;
  TRedrawLock& operator=(const TRedrawLock&) = delete;

private:
  TPtr<TView> mView;
};
