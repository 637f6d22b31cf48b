/*
 * Puts a content row into a scroller and steers the wheel. A resize of this view passes its size
 * down to the scroller; with a row that fits its content the size travels the other way, through
 * OnContentResized. A wheel step goes to a text field under the pointer that wants it, and
 * otherwise scrolls the row sideways.
 */
#include "views/devices/FilterDeviceChainView.h"

#include "gui/widgets/multiline/MultilineTextField.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "model/devices/FilterDeviceContainer.h"
#include "views/devices/FilterDeviceChainContentView.h"

namespace {

constexpr int kPlainBar = 0;
constexpr int kBarHidesWhenAllVisible = 0;
constexpr int kNoBar = 2;

// Goes from the last child to the first, so a later sibling wins where two overlap. A hidden
// child, or one the point misses, rules out everything inside it.
TMultilineTextField* DeepestMultilineFieldAt(TView& view, int x, int y) {
  for (int i = view.ChildCount() - 1; i >= 0; --i) {
    TView* child = view.ChildAt(i);
    if (!child->IsVisible() || !child->AbsoluteRect().ContainsPoint({x, y})) {
      continue;
    }
    if (auto* field = dynamic_cast<TMultilineTextField*>(child)) {
      return field;
    }
    if (TMultilineTextField* inner = DeepestMultilineFieldAt(*child, x, y)) {
      return inner;
    }
  }
  return nullptr;
}

}  // namespace

TFilterDeviceChainView::TFilterDeviceChainView(TFilterDeviceContainer* chain) : mChain(chain) {
  mScroller = new TScrollerView(kPlainBar, kBarHidesWhenAllVisible, kPlainBar, kNoBar);
  mScroller->SetBackgroundStyle(0);
  InsertChild(mScroller.Get(), ChildCount());
  mContent = new TFilterDeviceChainContentView(this, chain);
  mScroller->SetContentView(mContent.Get());
}

TFilterDeviceChainView::~TFilterDeviceChainView() = default;

void TFilterDeviceChainView::OnResized() {
  mScroller->SetPosition(0, 0);
  mScroller->SetSize(Width(), Height());
}

void TFilterDeviceChainView::OnContentResized() {
  // The content's constructor already lays out its row and calls this before mContent is assigned,
  // hence the null test.
  if (mContent && mContent->FitsToContent()) {
    mScroller->SetSize(mContent->Width(), mContent->Height());
    SetSize(mScroller->Width(), mScroller->Height());
  }
}

void TFilterDeviceChainView::HideMixerDevice() { mContent->HideMixer(); }

TMultilineTextField* TFilterDeviceChainView::FindMultilineTextFieldAt(int x, int y) const {
  return DeepestMultilineFieldAt(*mContent, x, y);
}

bool TFilterDeviceChainView::OnWheelUp(int x, int y, int modifiers) { return OnWheel(x, y, modifiers, true); }

bool TFilterDeviceChainView::OnWheelDown(int x, int y, int modifiers) { return OnWheel(x, y, modifiers, false); }

bool TFilterDeviceChainView::OnWheel(int x, int y, int modifiers, bool up) {
  if (TMultilineTextField* field = FindMultilineTextFieldAt(x, y)) {
    // A field with more lines than it shows needs the wheel for itself.
    if (field->HasFocus() || field->VisualLineCount() > field->VisibleLineCount()) {
      return up ? field->OnWheelUp(x, y, modifiers) : field->OnWheelDown(x, y, modifiers);
    }
  }
  // The row can be wider than the scroller, so the point has to lie in the part that shows.
  if (!mContent->AbsoluteRect().ContainsPoint({x, y}) || !mScroller->AbsoluteRect().ContainsPoint({x, y})) {
    return false;
  }
  mContent->ScrollHorizontallyBy(up ? -kWheelStep : kWheelStep);
  return true;
}
