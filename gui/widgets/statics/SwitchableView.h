#pragma once

// TSwitchableView: shows one of several views, each sized to it. Without a slide container
// the views are its children and only the current one is visible. With a slide container
// (a TSlideableView the owner inserts as child and sets) the views live in it side by side,
// view i at (i × width, 0), and showing view k slides the container to (−k × width, 0), so the
// views pass through the visible area. GUI thread only.
//
//   TPtr<TSwitchableView> pages = new TSwitchableView();
//   pages->InsertView(general, -1);
//   pages->InsertView(advanced, -1);
//   pages->ShowView(advanced);

#include "base/core/Ptr.h"
#include "gui/core/View.h"

#include <vector>

class TSlideableView;

class TSwitchableView : public TView {
public:
  TSwitchableView();

  void OnResized() override;

  // The container in which the views live side by side; null: the views are children of this.
  TSlideableView* SlideContainer() const { return mSlideContainer.Get(); }
  void SetSlideContainer(TSlideableView* container);

  // Index -1 appends. The view is hidden until shown.
  void InsertView(TView* view, int index);
  void RemoveView(TView* view);
  void SwapViews(TView* first, TView* second);
  // Nothing when it is the current view.
  void ShowView(TView* view);
  TView* CurrentView() const { return mCurrentView; }
  int ViewCount() const { return static_cast<int>(mViews.size()); }
  TView* ViewAt(int index) const { return mViews[size_t(index)].Get(); }
  // -1 when the view is not one of them.
  int IndexOf(const TView* view) const;

private:
  // Parent of the views: the container or this view.
  TView& ViewParent();
  void LayoutContainer();

  TPtr<TSlideableView> mSlideContainer;
  std::vector<TPtr<TView>> mViews;
  TView* mCurrentView = nullptr;
};
