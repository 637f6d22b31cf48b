#pragma once

// TArrowScrollerView: scrolls a content view sideways with two arrow buttons instead of a bar,
// for strips of tabs or devices that are usually wide enough. The buttons enable themselves
// while the content can scroll their way, repeat while held, and the vertical wheel steps too.
//
//   TPtr<TArrowScrollerView> strip = new TArrowScrollerView(tabs.Get());   // a TScrollableContentView
//   strip->Scroller()->SetScrollQuantum(40, 1);                            // one tab per click
//
// The arrow scroller takes its row's preferred size; a resize from outside passes down to
// the row. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "gui/core/View.h"

class TButton;
class TDynamicRowLayoutView;
class TScrollableContentView;
class TScrollerView;

class TArrowScrollerView : public TView {
public:
  explicit TArrowScrollerView(TScrollableContentView* content);

  bool OnWheelUp(int x, int y, int modifiers) override;
  bool OnWheelDown(int x, int y, int modifiers) override;
  void OnResized() override;

  // ---- slots, in order
  virtual void ScrollLeft();
  virtual void ScrollRight();

  TScrollerView* Scroller() const { return mScroller.Get(); }
  TButton* LeftButton() const { return mLeftButton.Get(); }
  TButton* RightButton() const { return mRightButton.Get(); }
  bool CanScrollLeft() const;
  bool CanScrollRight() const;

private:
  int Quantum() const;

  TPtr<TDynamicRowLayoutView> mRow;
  TPtr<TButton> mLeftButton;
  TPtr<TButton> mRightButton;
  TPtr<TScrollerView> mScroller;
  TWeakPtr<TScrollableContentView> mContent;
};
