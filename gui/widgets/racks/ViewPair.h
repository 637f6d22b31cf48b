#pragma once

// TViewPair: two views side by side, most often a text label and a control. The pair is as
// wide as both (with the gap) and as high as the higher one; when the pair itself is resized,
// its text label takes whatever width is left beside the other view. GUI thread only.

#include "base/core/Ptr.h"
#include "gui/core/View.h"

class TString;
class TTextView;

class TViewPair : public TView {
public:
  // A label first, then the view. A width
  // other than -1 sizes the label to (width, the view's height).
  TViewPair(const TString& text, TView* view, int width);
  // The view first, then the label.
  TViewPair(TView* view, const TString& text, int width);
  TViewPair(TView* first, TView* second, int gap);

  TView* First() const { return mFirst.Get(); }
  TView* Second() const { return mSecond.Get(); }
  // Null for a pair of two given views.
  TTextView* Label() const { return mLabel.Get(); }

  void Arrange();

  void OnResized() override;
  void OnChildResized(TView* child) override;
  void OnChildVisibilityChanged(TView* child) override;

private:
  void Build(int width);

  int mGap = 0;
  bool mArranging = false;
  bool mFitting = false;
  TPtr<TTextView> mLabel;
  TPtr<TView> mFirst;
  TPtr<TView> mSecond;
};
