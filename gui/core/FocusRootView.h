#pragma once

// TFocusRootView: a view that can hold the keyboard focus (text fields, lists, editors, every
// main frame). The main frame keeps the focus view and the previous one (weak); giving one
// view the focus takes it from the other, marks the new subtree in the focus chain and the old
// one out of it. A press may give the focus (the focus-on-click mode), and a view that releases
// on a click outside gives it up when the user presses elsewhere. A focus root reaches its
// main frame's focus through TFocusKeeper (below), which the main frame derives. GUI thread
// only.

#include "base/core/WeakPtr.h"
#include "gui/core/View.h"

#include <typeindex>

class TWindow;

class TFocusRootView : public TView {
public:
  enum TFocusOnClick : int {
    kFocusOnAnyPress = 0,
    kFocusOnDoubleClick = 1,
    kNeverFocusOnClick = 2,
  };

  TFocusRootView();

  bool HandleMouseEvent(int x, int y, int code, int modifiers) override;
  // The focus frame (not on the main frame).
  void DrawOverlay(TSurface& port) override;
  // Gives the focus back when hidden.
  void OnVisibilityChanged() override;

  // ---- slots, in order
  // The rectangle the focus frame surrounds (absolute).
  virtual TRectT<int> FocusRect() const { return AbsoluteRect(); }
  // The key-binding category of the focused view is chosen by it.
  virtual std::type_index FocusTypeId() const { return std::type_index(typeid(*this)); }
  virtual bool ContainsFocusPoint(int x, int y, int modifiers) const { return ContainsPoint(x, y); }
  // The focus-lock rule that the views' ContainsFocusPoint follow: a focus press is a middle
  // press or an Alt press, each alone; while the toolkit preference mLockFocusToMiddleFrame is
  // on only a focus press gives a view the focus, while it is off any press does.
  static bool IsFocusPress(int modifiers);
  static bool FocusLockAllows(int modifiers);
  // True: the click that gave the focus is delivered no further (also ConsumesFocusClick).
  virtual bool SwallowsFocusClick() const { return false; }
  // Ends an edit in progress (text fields); the main frame calls it when pop-ups are dismissed.
  virtual void EndEditing() {}
  // Takes text through the input method while focused (editing text fields); the window then
  // reads no raw keys.
  virtual bool AcceptsInputMethodText() const { return false; }
  // Where the input method places its composition window, window coordinates; (0, 0) for
  // views that take no text.
  virtual TPointT<int> InputMethodPosition() const { return {0, 0}; }
  // Text the input method composed, for a view that accepts it.
  virtual void InsertInputMethodText(const TString& text) {}

  bool HasFocus() const;
  void TakeFocus();
  void SetFocus(bool focus);
  // Passes the focus to the previous focus view, else to the initial one.
  void ReleaseFocus();
  int FocusOnClickMode() const { return mFocusOnClick; }
  void SetFocusOnClickMode(int mode) { mFocusOnClick = mode; }
  bool ReleasesFocusOnClickOutside() const { return mReleaseOnClickOutside; }
  void SetReleasesFocusOnClickOutside(bool release) { mReleaseOnClickOutside = release; }

  // The deepest focus root under the point, or null.
  TFocusRootView* FocusRootAt(int x, int y);
  // Whether the view or a focus-root ancestor swallows the focus click.
  static bool AcceptsFocusClickAt(TFocusRootView* view, int x, int y, int modifiers);

  // The invalidation of the focus frame's area.
  void InvalidateFocusRect();

private:
  int mFocusOnClick = kFocusOnAnyPress;
  bool mReleaseOnClickOutside = false;
};

// The focus a main frame keeps (TMainFrameView derives it), as the focus roots of its tree
// give, take and read it; a view reaches its frame's through TView::MainFrameFocus.
class TFocusKeeper {
public:
  virtual ~TFocusKeeper() = default;

  // The focus view (null or the frame itself when no view has it).
  TFocusRootView* FocusView() const { return mFocusView.Get(); }
  // The previous focus view, also the one remembered while the window is inactive.
  TFocusRootView* SavedFocusView() const { return mSavedFocusView.Get(); }
  // When the window is activated and no view has the focus, and for ReleaseFocus.
  virtual TFocusRootView* InitialFocusView() = 0;
  virtual TWindow* FrameWindow() const = 0;
  // The frame itself.
  virtual TFocusRootView* KeeperView() = 0;

protected:
  friend class TFocusRootView;

  TWeakPtr<TFocusRootView> mFocusView;
  TWeakPtr<TFocusRootView> mSavedFocusView;
};
