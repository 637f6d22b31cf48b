/*
 * Ties a scroll bar to weakly held integer values and turns arrow clicks and wheel steps into
 * clamped writes of the position. A subclass constructor first builds the children with
 * BuildParts, then attaches the values with BindValues. From then on a value change reaches
 * OnValueChanged, which repaints the thumb and, for a size, reruns UpdateVisibility. User steps
 * run through ScrollBy to SetScrollPosition. OnResized decides which parts fit and leaves showing
 * them to UpdateVisibility. The zoomable bar can also write the visible size or the total.
 */
#include "gui/widgets/scrolling/ScrollBar.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/threads/ThreadManager.h"
#include "document/Serializable.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/scrolling/ScrollBarButtons.h"
#include "gui/widgets/statics/StaticViews.h"

#include <algorithm>
#include <cmath>

namespace {

// The largest total a zoom may produce: the ints must stay addable to a position.
constexpr double kScrollBarMaxTotal = 2147483646.0;
constexpr int kScrollBarThickness = 16;

// Null while the instance has no bitmap cache (the arrows then show no icon).
TRecolorableBitmap* ScrollBarArrowBitmap(const char16_t* file) {
  TBitmapCache* cache = TBitmapCache::Instance();
  return cache ? cache->GetRecolorableBitmap<TScrollBarBase, 0>(TString(file)) : nullptr;
}

TPtr<TButton> ScrollBarMakeArrow() {
  TPtr<TButton> arrow = new TButton();
  arrow->mAutoRepeat = true;
  // Sized before its icon is set: the bar's layout places it, it does not fit its picture.
  arrow->SetSize(kScrollBarThickness, kScrollBarThickness);
  return arrow;
}

int ScrollBarRead(const TConstValue<int>* value) { return value ? value->Value() : 0; }

}  // namespace

// ---- TScrollBarBase

TScrollBarBase::TScrollBarBase(int orientation, int trackStyle) : mOrientation(orientation) {
  mTrackBackground = new TBackgroundView(trackStyle);
}

// Values can outlive the bar, so its notifiers must come off them before it goes.
TScrollBarBase::~TScrollBarBase() { ObserveValues(false); }

void TScrollBarBase::BuildParts(TScrollBarButtonBase* thumb) {
  mThumb = thumb;
  mDecrementArrow = ScrollBarMakeArrow();
  mIncrementArrow = ScrollBarMakeArrow();
  // mStep is read at each click, so the owner may change it at any time after construction.
  mDecrementArrow->mLeftClickAction = [this] { ScrollBy(-mStep); };
  mIncrementArrow->mLeftClickAction = [this] { ScrollBy(mStep); };
  // Bottom to top.
  InsertChild(mTrackBackground.Get(), ChildCount());
  InsertChild(mIncrementArrow.Get(), ChildCount());
  InsertChild(mDecrementArrow.Get(), ChildCount());
  InsertChild(mThumb.Get(), ChildCount());
  ApplyArrowBitmaps();
}

void TScrollBarBase::ApplyArrowBitmaps() {
  const bool vertical = IsVertical();
  // mAppliedVertical starts at -1, which matches neither direction, so the first call always sets
  // the icons. Later calls do work only when the direction has flipped.
  if (mAppliedVertical == int(vertical)) {
    return;
  }
  mAppliedVertical = int(vertical);
  TBitmap* decrement = ScrollBarArrowBitmap(vertical ? u"Icons/ArrowUp.bmp" : u"Icons/ArrowLeft.bmp");
  TBitmap* increment = ScrollBarArrowBitmap(vertical ? u"Icons/ArrowDown.bmp" : u"Icons/ArrowRight.bmp");
  mDecrementArrow->SetBitmaps(decrement, decrement, true);
  mIncrementArrow->SetBitmaps(increment, increment, true);
}

void TScrollBarBase::BindValues(TValue<int>* position, TConstValue<int>* visibleConst, TValue<int>* visibleWritable,
                                TConstValue<int>* totalConst, TValue<int>* totalWritable) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // ObserveValues works on the current members, so the old values must be released before the
  // members are overwritten. Otherwise they would keep notifying this bar.
  ObserveValues(false);
  mPosition = position;
  mVisibleConst = visibleConst;
  mVisibleWritable = visibleWritable;
  mTotalConst = totalConst;
  mTotalWritable = totalWritable;
  ObserveValues(true);
  UpdateVisibility();
}

void TScrollBarBase::ObserveValues(bool observe) {
  TConstValue<int>* values[] = {mPosition.Get(), mVisibleConst.Get(), mVisibleWritable.Get(), mTotalConst.Get(),
                                mTotalWritable.Get()};
  for (size_t i = 0; i < std::size(values); ++i) {
    TConstValue<int>* value = values[i];
    // A value bound in two roles is observed once.
    if (!value || std::find(values, values + i, value) != values + i) {
      continue;
    }
    if (observe) {
      value->AddNotifier(this, &TScrollBarBase::OnValueChanged);
    } else {
      value->RemoveNotifier(this, &TScrollBarBase::OnValueChanged);
    }
  }
}

void TScrollBarBase::OnValueChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  // A move of the position cannot change whether everything is visible, so only the sizes need the
  // visibility check.
  if (sender != static_cast<TObservable*>(mPosition.Get())) {
    UpdateVisibility();
  }
  if (mThumb) {
    mThumb->Invalidate();
  }
}

int TScrollBarBase::ScrollPosition() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ScrollBarRead(mPosition.Get());
}

int TScrollBarBase::VisibleSize() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (const TConstValue<int>* value = mVisibleConst.Get()) {
    return value->Value();
  }
  return ScrollBarRead(mVisibleWritable.Get());
}

int TScrollBarBase::TotalSize() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (const TConstValue<int>* value = mTotalConst.Get()) {
    return value->Value();
  }
  return ScrollBarRead(mTotalWritable.Get());
}

void TScrollBarBase::SetScrollPosition(int value) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TValue<int>* position = mPosition.Get();
  if (!position) {
    return;
  }
  // With a total of 500 and a visible size of 200 the range is 0 to 300, so 350 is written as 300.
  // When the visible size exceeds the total, the outer max leaves 0 as the one valid position.
  const int maximum = std::max(TotalSize() - VisibleSize(), 0);
  position->SetValue(std::clamp(value, 0, maximum));
}

void TScrollBarBase::ScrollBy(int delta) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The sum is formed in 64 bits because a position plus a large delta could overflow an int. It
  // is brought back into int range here, and SetScrollPosition then applies the real limit.
  const long long target = static_cast<long long>(ScrollPosition()) + delta;
  SetScrollPosition(int(std::clamp<long long>(target, 0, kScrollBarMaxTotal)));
}

bool TScrollBarBase::IsVertical() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // With orientation 2 a square bar counts as horizontal, since the width must be strictly
  // smaller.
  return mOrientation == 1 || (mOrientation == 2 && Width() < Height());
}

bool TScrollBarBase::IsCollapsed() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A bar too short for its parts also counts as collapsed here, although mCollapsed stays false
  // and no collapse listener runs for it.
  return mCollapsed || !((mShowArrows && mArrowsFit) || mThumbFits);
}

void TScrollBarBase::AddCollapseListener(TListener listener) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mCollapseListeners.push_back(std::move(listener));
}

void TScrollBarBase::UpdateVisibility() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mThumb) {
    return;
  }
  const bool wasCollapsed = mCollapsed;
  // Unbound sizes both read 0, so an auto-hiding bar without values collapses. While the
  // constructors run mAutoHide is still false, so a new bar starts expanded until the owner sets
  // the flag and calls this again.
  mCollapsed = mAutoHide && VisibleSize() >= TotalSize();
  mTrackBackground->SetVisible(!mCollapsed);
  mDecrementArrow->SetVisible(!mCollapsed && mShowArrows && mArrowsFit);
  mIncrementArrow->SetVisible(!mCollapsed && mShowArrows && mArrowsFit);
  mThumb->SetVisible(!mCollapsed && mThumbFits);
  if (wasCollapsed != mCollapsed) {
    // A listener may drop the last outside reference to the bar. This one keeps it alive for the
    // Invalidate after the loop.
    const TPtr<TView> keep = this;
    // A copy: a listener may add another.
    const std::vector<TListener> listeners = mCollapseListeners;
    for (const TListener& listener : listeners) {
      if (listener) {
        listener();
      }
    }
    Invalidate();
  }
}

void TScrollBarBase::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TControl::OnResized();
  // A resize can arrive before BuildParts has made the children.
  if (!mThumb) {
    return;
  }
  // Only orientation 2 can change direction with its shape. The other orientations keep the icons
  // BuildParts gave them.
  if (mOrientation == 2) {
    ApplyArrowBitmaps();
  }
  const bool vertical = IsVertical();
  const int length = vertical ? Height() : Width();
  const int thickness = vertical ? Width() : Height();
  // Places a part at an offset along the axis with a length along it, the full thickness.
  const auto place = [&](TView* part, int offset, int partLength) {
    if (vertical) {
      part->SetPosition(0, offset);
      part->SetSize(thickness, partLength);
    } else {
      part->SetPosition(offset, 0);
      part->SetSize(partLength, thickness);
    }
  };
  mTrackBackground->SetPosition(0, 0);
  mTrackBackground->SetSize(Width(), Height());
  if (mShowArrows) {
    // For a thickness of 16, a length of 60 gives square arrows at 0 and 44 and leaves 28 for the
    // thumb control at offset 16. If that room is below the thumb's minimum length, the second
    // arrow moves up against the first and the thumb is hidden.
    if (length >= 2 * thickness) {
      mArrowsFit = true;
      place(mDecrementArrow.Get(), 0, thickness);
      const int room = length - 2 * thickness;
      if (room >= mThumb->MinimumThumbLength()) {
        place(mIncrementArrow.Get(), length - thickness, thickness);
        mThumbFits = true;
        place(mThumb.Get(), thickness, room);
      } else {
        place(mIncrementArrow.Get(), thickness, thickness);
        mThumbFits = false;
      }
    } else if (length >= 2 * ((2 * thickness) / 3)) {
      // Arrows may shrink to about two thirds of the thickness. For 16 the limit is 2 * 10 = 20,
      // so a length of 25 gives two arrows of 12 at 0 and 13, with the odd pixel between them.
      // Below 20 no part is shown.
      mArrowsFit = true;
      mThumbFits = false;
      place(mDecrementArrow.Get(), 0, length / 2);
      place(mIncrementArrow.Get(), length - length / 2, length / 2);
    } else {
      mArrowsFit = false;
      mThumbFits = false;
    }
  } else {
    // True here does not show the arrows, as UpdateVisibility also asks for mShowArrows. It keeps
    // IsCollapsed from reporting a bar that has simply no arrows.
    mArrowsFit = true;
    mThumbFits = true;
    mThumb->SetPosition(0, 0);
    mThumb->SetSize(Width(), Height());
  }
  UpdateVisibility();
}

bool TScrollBarBase::OnWheelUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ScrollBy(-mStep);
  return true;
}

bool TScrollBarBase::OnWheelDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ScrollBy(mStep);
  return true;
}

bool TScrollBarBase::ContainsPoint(int x, int y) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A collapsed bar contains no point, so the mouse passes to whatever else lies there.
  return TControl::ContainsPoint(x, y) && !IsCollapsed();
}

void TScrollBarBase::OnEnabledChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const bool enabled = IsEnabled();
  for (TControl* part : {static_cast<TControl*>(mDecrementArrow.Get()), static_cast<TControl*>(mIncrementArrow.Get()),
                         static_cast<TControl*>(mThumb.Get())}) {
    // The parts are still null if the enabled state changes before BuildParts.
    if (part) {
      part->SetEnabled(enabled);
    }
  }
}

// ---- TScrollBar

TScrollBar::TScrollBar(TValue<int>* position, TConstValue<int>* visible, TConstValue<int>* total, int orientation,
                       int trackStyle)
    : TScrollBarBase(orientation, trackStyle) {
  BuildParts(new TScrollBarButton(this));
  BindValues(position, visible, nullptr, total, nullptr);
  // Sizing comes last so that the parts exist when the resize lays them out. Orientation 2 starts
  // at 60 by 16 and therefore horizontal.
  if (orientation == 1) {
    SetSize(16, 60);
  } else {
    SetSize(60, 16);
  }
}

// ---- TZoomableScrollBar

TZoomableScrollBar::TZoomableScrollBar(TValue<int>* position, TConstValue<int>* visible, TValue<int>* total,
                                       int orientation)
    : TScrollBarBase(orientation, 1) {
  BuildParts(new TZoomableScrollBarButton(this));
  // The total goes into the writable slot and the visible size into the read-only one, which sends
  // SetVisibleSize down its zoom branch. The other constructor swaps the roles, so there the
  // visible size is written directly.
  BindValues(position, visible, nullptr, nullptr, total);
}

TZoomableScrollBar::TZoomableScrollBar(TValue<int>* position, TValue<int>* visible, TConstValue<int>* total)
    : TScrollBarBase(0, 0) {
  BuildParts(new TZoomableScrollBarButton(this));
  BindValues(position, nullptr, visible, total, nullptr);
}

void TZoomableScrollBar::SetVisibleSize(int visible) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TValue<int>* writable = WritableVisibleSize(); writable && !HasReadOnlyVisibleSize()) {
    writable->SetValue(visible);
    return;
  }
  TValue<int>* total = WritableTotalSize();
  const int current = VisibleSize();
  if (!total || HasReadOnlyTotalSize() || current == 0 || visible == 0) {
    return;
  }
  // Example: with 200 visible of 1000 at position 300, asking for 100 gives a factor of 0.5. The
  // total becomes 2000 and the position 600, so the thumb covers half its former share and starts
  // at the same 30 percent of the track.
  const double factor = double(visible) / double(current);
  if (factor == 1.0) {
    return;
  }
  const double oldTotal = TotalSize();
  // The total is written before the position, because SetScrollPosition clamps against the current
  // total and would cut a growing position at the old limit. Clamping before lround keeps a tiny
  // factor from producing a total beyond int.
  total->SetValue(int(std::lround(std::clamp(oldTotal / factor, 0.0, kScrollBarMaxTotal))));
  const double newTotal = TotalSize();
  if (oldTotal <= 0.0 || newTotal <= 0.0) {
    return;
  }
  // The position keeps its share of the total.
  SetScrollPosition(int(std::lround(std::clamp(double(ScrollPosition()) / (oldTotal / newTotal), 0.0, kScrollBarMaxTotal))));
}

bool TZoomableScrollBar::RunZoomResetAction() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // False tells the caller that no action is set, so it can fall back on its own response.
  if (!mZoomResetAction) {
    return false;
  }
  mZoomResetAction();
  return true;
}
