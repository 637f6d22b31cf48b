/*
 * Keeps a row of device views in step with a chain's device list and lays it out from left to
 * right. The list's added, removed and swapped events change mDeviceViews and the child views
 * together and then call Relayout, which sets visibility, positions and the drop bar, sizes the
 * content and reports to the chain view. Views slide to their places or jump there, as PlaceView
 * decides. The drop hint is painted by Draw and is no child view, so inserting, removing and
 * laying out compare its state before and after and invalidate on a change.
 */
#include "views/devices/FilterDeviceChainContentView.h"

#include "app/graphics/port/GraphPortPrefs.h"
#include "base/text/Placeholders.h"
#include "document/DocumentListEvents.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "views/devices/FilterDeviceChainView.h"
#include "views/devices/FilterDeviceView.h"
#include "views/devices/FilterDeviceViewFactory.h"

#include <algorithm>

// The row also works without a chain, since the other methods test mChain before use. The drop bar
// is made here because Relayout uses it without a test.
TFilterDeviceChainContentView::TFilterDeviceChainContentView() : mTitle(u"Device Chain") {
  mDropIndicator = new TView();
  mDropIndicator->SetSize(kDropIndicatorWidth, kDropIndicatorHeight);
  mDropIndicator->SetVisible(false);
  InsertChild(mDropIndicator.Get(), ChildCount());
}

TFilterDeviceChainContentView::TFilterDeviceChainContentView(TFilterDeviceChainView* chainView,
                                                             TFilterDeviceContainer* chain)
    : TFilterDeviceChainContentView() {
  mChainView = chainView;
  mChainViewPointer = chainView;
  mChain = chain;
  TDocumentList<TFilterDevice>& devices = chain->Devices();
  devices.AddedObservable().AddNotifier(this, &TFilterDeviceChainContentView::OnDeviceAdded);
  devices.RemovedObservable().AddNotifier(this, &TFilterDeviceChainContentView::OnDeviceRemoved);
  devices.SwappedObservable().AddNotifier(this, &TFilterDeviceChainContentView::OnDevicesSwapped);
  if (TFilterDeviceViewFactory* factory = TFilterDeviceViewFactory::Instance()) {
    // A device whose view cannot be made is passed over. If device 1 of three has none, device 2
    // asks for index 2 and InsertDeviceView clamps it to 1.
    for (int i = 0; i < chain->DeviceCount(); ++i) {
      if (const TPtr<TFilterDeviceView> view = factory->CreateView(chain->GetDevice(i))) {
        InsertDeviceView(view.Get(), i);
      }
    }
  }
  Relayout(false);
  StartTimer(kDragScrollTimerMilliseconds);
}

// Each registration of the constructor is undone here, so that the list calls no destroyed row.
TFilterDeviceChainContentView::~TFilterDeviceChainContentView() {
  StopTimer();
  if (mChain) {
    TDocumentList<TFilterDevice>& devices = mChain->Devices();
    devices.AddedObservable().RemoveNotifier(this, &TFilterDeviceChainContentView::OnDeviceAdded);
    devices.RemovedObservable().RemoveNotifier(this, &TFilterDeviceChainContentView::OnDeviceRemoved);
    devices.SwappedObservable().RemoveNotifier(this, &TFilterDeviceChainContentView::OnDevicesSwapped);
  }
}

void TFilterDeviceChainContentView::ShowContextMenu(TFilterDeviceView* deviceView, const TPointT<int>& point) {
  if (deviceView) {
    deviceView->ShowContextMenu(point, ChainMenuEntries());
  }
}

// Starts at the parent, so a content view passed in never finds itself; null gives null.
TFilterDeviceChainContentView* TFilterDeviceChainContentView::Enclosing(const TView* view) {
  for (TView* ancestor = view ? view->Parent() : nullptr; ancestor; ancestor = ancestor->Parent()) {
    if (auto* content = dynamic_cast<TFilterDeviceChainContentView*>(ancestor)) {
      return content;
    }
  }
  return nullptr;
}

bool TFilterDeviceChainContentView::ContainsPoint(int x, int y) const {
  return Scroller() ? TScrollableContentView::ContainsPoint(x, y) : TSlideableView::ContainsPoint(x, y);
}

// ---- following the chain

void TFilterDeviceChainContentView::OnDeviceAdded(TObservable* sender, int code) {
  const auto* event = dynamic_cast<const TDocumentListElementEvent*>(sender);
  auto* device = event ? dynamic_cast<TFilterDevice*>(event->Node()) : nullptr;
  // Acts only after the change; other notification codes and nodes that are no filter device are
  // ignored.
  if (code != TObservable::kDidChange || !device) {
    return;
  }
  if (TFilterDeviceViewFactory* factory = TFilterDeviceViewFactory::Instance()) {
    if (const TPtr<TFilterDeviceView> view = factory->CreateView(device)) {
      InsertDeviceView(view.Get(), std::clamp(event->Index(), 0, static_cast<int>(mDeviceViews.size())));
    }
  }
}

void TFilterDeviceChainContentView::OnDeviceRemoved(TObservable* sender, int code) {
  const auto* event = dynamic_cast<const TDocumentListElementEvent*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return;
  }
  if (TFilterDeviceView* view = FindDeviceView(dynamic_cast<const TFilterDevice*>(event->Node()))) {
    RemoveDeviceView(view);
  }
}

void TFilterDeviceChainContentView::OnDevicesSwapped(TObservable* sender, int code) {
  const auto* event = dynamic_cast<const TDocumentListElementsSwappedObservable*>(sender);
  if (code == TObservable::kDidChange && event) {
    SwapDeviceViews(event->FirstIndex(), event->SecondIndex());
  }
}

// ---- the row

void TFilterDeviceChainContentView::InsertDeviceView(TFilterDeviceView* view, int index) {
  // Taken before the new view joins the row. Relayout makes the same comparison, but by then the
  // view already counts.
  const bool hintBefore = IsShowingDropHint();
  const TPtr<TFilterDeviceView> held(view);
  index = std::clamp(index, 0, static_cast<int>(mDeviceViews.size()));
  mDeviceViews.insert(mDeviceViews.begin() + index, held);
  // Gives a sliding view its start point at the left end of the row.
  view->SetPosition(mMargin, mTop);
  // Device views come first among the children, in row order; the drop bar and the post view
  // follow. So the row index serves as child index as well.
  InsertChild(view, index);
  bool slide = true;
  const TFilterDeviceViewFactory* factory = TFilterDeviceViewFactory::Instance();
  // The mixer's view brings a second view that stands after the devices. An older one is replaced,
  // and the layout then jumps rather than slides.
  if (mChain && mChain->IsMixerDevice(view->Device()) && factory && factory->PostDeviceViewCreator()) {
    if (TPtr<TView> post = factory->PostDeviceViewCreator()(view->Device())) {
      if (mPostView) {
        RemoveChild(mPostView.Get());
      }
      mPostView = post;
      mPostView->SetVisible(mMixerVisible);
      mPostView->SetPosition(mMargin, mTop);
      InsertChild(mPostView.Get(), ChildCount());
      slide = false;
    }
  }
  Relayout(slide);
  if (hintBefore != IsShowingDropHint()) {
    Invalidate();
  }
}

void TFilterDeviceChainContentView::RemoveDeviceView(TFilterDeviceView* view) {
  const auto found = std::find_if(mDeviceViews.begin(), mDeviceViews.end(),
                                  [view](const TPtr<TFilterDeviceView>& held) { return held.Get() == view; });
  if (found == mDeviceViews.end()) {
    return;
  }
  const bool hintBefore = IsShowingDropHint();
  // Keeps the view alive past the erase, as its device is still asked for below.
  const TPtr<TFilterDeviceView> held = *found;
  RemoveChild(view);
  mDeviceViews.erase(found);
  if (mPostView && mChain && mChain->IsMixerDeviceType(view->Device())) {
    RemoveChild(mPostView.Get());
    mPostView = nullptr;
  }
  Relayout(true);
  if (hintBefore != IsShowingDropHint()) {
    Invalidate();
  }
}

void TFilterDeviceChainContentView::SwapDeviceViews(int first, int second) {
  const int count = static_cast<int>(mDeviceViews.size());
  if (first < 0 || second < 0 || first >= count || second >= count || first == second) {
    return;
  }
  // Child order and row order are swapped together, or later insertions by index would land in the
  // wrong place.
  SwapChildren(mDeviceViews[static_cast<size_t>(first)].Get(), mDeviceViews[static_cast<size_t>(second)].Get());
  std::swap(mDeviceViews[static_cast<size_t>(first)], mDeviceViews[static_cast<size_t>(second)]);
  Relayout(true);
}

TFilterDeviceView* TFilterDeviceChainContentView::FindDeviceView(const TFilterDevice* device) const {
  for (const TPtr<TFilterDeviceView>& view : mDeviceViews) {
    if (view->Device() == device) {
      return view.Get();
    }
  }
  return nullptr;
}

// The hint shows for an empty row and for one whose device views are all hidden. A visible mixer
// rules it out, even when nothing else is in the chain.
bool TFilterDeviceChainContentView::IsShowingDropHint() const {
  if (!mDropHintEnabled || (mChain && mChain->HasMixerDevice() && mMixerVisible)) {
    return false;
  }
  return std::none_of(mDeviceViews.begin(), mDeviceViews.end(),
                      [](const TPtr<TFilterDeviceView>& view) { return view->IsVisible(); });
}

bool TFilterDeviceChainContentView::CanSlide() const {
  const TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  return Parent() && IsVisibleInTree() && prefs && prefs->mVisualEffects.Value();
}

// Slides only if the caller asks, the view can slide, its index lies below the slide limit (a
// negative limit means none) and CanSlide agrees. Otherwise a running slide is stopped first,
// since it would go on moving the view away from its new position.
void TFilterDeviceChainContentView::PlaceView(TView& view, int x, int y, bool slide, int index) {
  auto* slideable = dynamic_cast<TSlideableView*>(&view);
  if (slideable && slide && (mSlideLimit < 0 || index < mSlideLimit) && CanSlide()) {
    slideable->SlideTo({x, y});
    return;
  }
  if (slideable) {
    slideable->StopSlide();
  }
  view.SetPosition(x, y);
}

// x is the left edge for the next visible view. With margin 4, spacing 2 and views 100 and 50
// wide, the views stand at 4 and 106 and x ends at 158; the correction after the loop swaps the
// last spacing for a margin and gives 160.
void TFilterDeviceChainContentView::Relayout(bool slide) {
  const bool hintBefore = IsShowingDropHint();
  mDropIndicator->SetVisible(false);
  int x = mMargin;
  const int y = mTop;
  const int count = static_cast<int>(mDeviceViews.size());
  const bool hasMixer = mChain && mChain->HasMixerDevice();
  // Takes one step more than there are views, so that a drop index equal to the count can put the
  // bar behind the last device.
  for (int i = 0; i <= count; ++i) {
    if (i == mDropIndex) {
      const bool nestedAndEmpty = mChain && IsInsideDeviceChain(mChain.Get()) && count == 0;
      if (!mDropInNestedChain && !nestedAndEmpty) {
        mDropIndicator->SetPosition(x, y + 2);
        mDropIndicator->SetSize(kDropIndicatorWidth, kDropIndicatorHeight);
        mDropIndicator->SetVisible(true);
        x += mSpacing + kDropIndicatorWidth;
      }
    }
    if (i >= count) {
      continue;
    }
    TFilterDeviceView& view = *mDeviceViews[static_cast<size_t>(i)];
    // In a chain with a mixer the first view is the mixer's, and mMixerVisible alone decides on
    // it; the chain view is asked about the others.
    if (hasMixer && i == 0) {
      view.SetVisible(mMixerVisible);
    } else if (mChainViewPointer) {
      view.SetVisible(mChainViewPointer->IsDeviceVisible(view.Device(), i));
    }
    if (view.IsVisible()) {
      PlaceView(view, x, y, slide, i);
      x += view.Width() + mSpacing;
    }
    view.UpdateMoveButtons();
  }
  if (mPostView && mPostView->IsVisible()) {
    PlaceView(*mPostView, x, y, slide, count);
    if (auto* post = dynamic_cast<TFilterDeviceView*>(mPostView.Get())) {
      post->UpdateMoveButtons();
    }
    x += mPostView->Width() + mSpacing;
  }
  if (x != mMargin) {
    x += mMargin - mSpacing;
  }
  if (mFitToContent && IsShowingDropHint() && x < kDropHintMinimumWidth + 1) {
    x = kDropHintMinimumWidth;
  }
  const int height = (Width() < 1 || Height() < 1) ? kDefaultHeight : Height();
  // A fitted row may shrink to its content; otherwise it fills at least the viewport.
  const int least = mFitToContent ? 2 * mSpacing : GetViewportRect().mWidth;
  SetSize(std::max(x, least), height);
  if (mChainViewPointer) {
    // Comes after SetSize, as the chain view reads the new width and height from here.
    mChainViewPointer->OnContentResized();
  }
  if (hintBefore != IsShowingDropHint()) {
    Invalidate();
  }
}

// Measures to the right edge of the last visible view, trying the post view before the device
// views. A view at 106 that is 50 wide with a margin of 4 gives 160, raised to the viewport width
// if that is larger.
TPointT<int> TFilterDeviceChainContentView::ContentSize() const {
  const TRectT<int> viewport = GetViewportRect();
  const TView* last = (mPostView && mPostView->IsVisible()) ? mPostView.Get() : nullptr;
  for (auto it = mDeviceViews.rbegin(); !last && it != mDeviceViews.rend(); ++it) {
    if ((*it)->IsVisible()) {
      last = it->Get();
    }
  }
  if (!last) {
    return {viewport.mWidth, viewport.mHeight};
  }
  int width = last->Position().mX + last->Width() + mMargin;
  if (mDropIndicator->IsVisible()) {
    width = std::max(width, mDropIndicator->Position().mX + mDropIndicator->Width());
  }
  return {std::max(width, viewport.mWidth), last->Height() + 2 * mTop};
}

void TFilterDeviceChainContentView::OnChildResized(TView* child) {
  TScrollableContentView::OnChildResized(child);
  if (child == mDropIndicator.Get()) {
    return;
  }
  const auto found = std::find_if(mDeviceViews.begin(), mDeviceViews.end(),
                                  [child](const TPtr<TFilterDeviceView>& view) { return view.Get() == child; });
  if (found == mDeviceViews.end()) {
    Relayout(true);
    return;
  }
  // Limits sliding to the views before the resized one. If view 2 of 0 to 4 grows, views 0 and 1
  // may slide, while 2 to 4 and the post view jump and so keep up with its edge. The old limit is
  // put back afterwards.
  const int saved = mSlideLimit;
  mSlideLimit = static_cast<int>(found - mDeviceViews.begin());
  Relayout(true);
  mSlideLimit = saved;
}

void TFilterDeviceChainContentView::ScrollDeviceIntoView(const TFilterDevice* device, bool always) {
  const TFilterDeviceView* view = FindDeviceView(device);
  if (Width() < 1 || Height() < 1 || !ExceedsViewport() || !view) {
    return;
  }
  const TRectT<int> viewport = GetViewportRect();
  const TPointT<int> scroll = GetScrollPosition();
  if (!always) {
    // The view in viewport coordinates: content position less the scroll position.
    const int left = view->Position().mX - scroll.mX;
    const int top = view->Position().mY - scroll.mY;
    if (left >= 0 && top >= 0 && left + view->Width() <= viewport.mWidth && top + view->Height() <= viewport.mHeight) {
      return;
    }
  }
  // Centres the view: at 1000 with width 200 in a viewport of 800 it asks for 1000 - 300 = 700,
  // which shows the view from 300 to 500.
  int x = view->Position().mX - (viewport.mWidth - view->Width()) / 2;
  if (x + view->Width() > Width()) {
    x = Width() - view->Width();
  }
  ScrollTo({x, scroll.mY});
}

// ---- drawing and the drag timer

void TFilterDeviceChainContentView::Draw(TSurface& port) {
  TScrollableContentView::Draw(port);
  if (!IsShowingDropHint() || Width() < kDropHintMinimumWidth) {
    return;
  }
  TSkin* skin = TSkin::Current();
  if (!skin || !TSkinColors::Instance()) {
    return;
  }
  const TRectT<int> rect = AbsoluteRect();
  skin->DrawIconAndText(port, {rect.mX + 4, rect.mY + 4, rect.mWidth - 8, 116}, TColor(), skin->MutedTextColor(),
                        TColor(), nullptr, ExpandProductPlaceholders(TString(u"Drop\ndevices\nhere")), 2, 0);
}

void TFilterDeviceChainContentView::OnTimerTick() {
  // Runs for the content's whole life; only a drag over the row gives it work.
  if (!mDragOver) {
    return;
  }
  // The automatic scrolling of drags lands with the row's drag and drop.
}

// ---- settings

void TFilterDeviceChainContentView::SetSpacing(int spacing) {
  mSpacing = spacing;
  Relayout(false);
}

void TFilterDeviceChainContentView::SetTop(int top) {
  mTop = top;
  Relayout(false);
}

void TFilterDeviceChainContentView::SetDropHintEnabled(bool enabled) {
  mDropHintEnabled = enabled;
  Relayout(false);
}

void TFilterDeviceChainContentView::SetFitToContent(bool fit) {
  mFitToContent = fit;
  Relayout(false);
}

void TFilterDeviceChainContentView::HideMixer() {
  if (!mMixerVisible) {
    return;
  }
  mMixerVisible = false;
  if (mChain && mChain->HasMixerDevice() && !mDeviceViews.empty()) {
    mDeviceViews.front()->SetVisible(false);
  }
  if (mPostView) {
    mPostView->SetVisible(false);
  }
  Relayout(false);
}

// Only stores the target; the next Relayout shows or moves the bar.
void TFilterDeviceChainContentView::SetDropIndex(int index, bool inNestedChain) {
  mDropIndex = index;
  mDropInNestedChain = inNestedChain;
}
