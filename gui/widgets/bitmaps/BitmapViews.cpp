/*
 * Button events, drawing and hover tracking for views that show bitmaps. Presses and releases all
 * go through RunButton, which runs at most one of the view's actions, and only while the view
 * holds the mouse capture. Drawing asks the virtual CurrentBitmap which picture to show, so the
 * recolourable views switch pictures by overriding it and testing the hovered flag. They also
 * remember a look (two colours and a colour key) and write it into their bitmaps through
 * ForEachBitmap, so bitmaps that arrive later can be given the same look.
 */
#include "gui/widgets/bitmaps/BitmapViews.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "base/core/AssignIfChanged.h"
#include "base/threads/ThreadManager.h"
#include "document/Serializable.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/DrawingRoutines.h"

#include <algorithm>

namespace {

// The kind of the pictures' kept drawings.
constexpr int kBitmapViewsDrawnPicture = 401;

bool BitmapViewsRepeat(int modifiers) { return (modifiers & kMouseAutoRepeat) != 0; }

// Runs the first set one of an action (with its argument) and a plain action.
bool BitmapViewsRun(const TKeyBindingAction& action, uint32_t kind, bool repeat) {
  // False lets the caller's || chain go on to the next candidate; true ends it.
  if (action.IsEmpty()) {
    return false;
  }
  action(kind, repeat);
  return true;
}

bool BitmapViewsRun(const std::function<void()>& action) {
  if (!action) {
    return false;
  }
  action();
  return true;
}

// No capture at all, or a capture held by the view itself, does not count as another's.
bool BitmapViewsOtherCapture(const TGuiEventTarget* self) {
  TGuiEventTarget* capture = MouseCaptureView();
  return capture && capture != self;
}

}  // namespace

TBitmapView::TBitmapView() = default;

// With a null bitmap no size is set here; SetBitmap can still size the view later, as long as it
// is unsized.
TBitmapView::TBitmapView(TBitmap* bitmap) : mBitmap(bitmap) {
  if (mBitmap) {
    const TPointT<int> size = mBitmap->Size();
    SetSize(size.mX, size.mY);
  }
}

// RunButton acts only while the view holds the capture, so a plain picture with no action set
// declines it here.
bool TBitmapView::WantsMouseCapture(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!TControl::WantsMouseCapture(x, y, modifiers)) {
    return false;
  }
  return mLeftPressAction || mRightPressAction || mLeftReleaseAction || mRightReleaseAction ||
         !mAction.IsEmpty() || !mRightAction.IsEmpty();
}

// Auto-repeat events are dropped unless mAutoRepeat is set, so by default a held button runs its
// press action once.
bool TBitmapView::AcceptsButtonEvent(int modifiers) const {
  if (BitmapViewsRepeat(modifiers) && !mAutoRepeat) {
    return false;
  }
  return IsEnabled() && HasMouseCapture();
}

// A press or release of the other buttons runs their own action, else the left button's.
bool TBitmapView::RunButton(int x, int y, int modifiers, bool released, const TKeyBindingAction& action,
                            const TAction& plain) {
  // A release outside the view runs nothing, so the user can cancel a click by dragging off before
  // letting go.
  if (!AcceptsButtonEvent(modifiers) || (released && !ContainsPoint(x, y))) {
    return false;
  }
  const uint32_t kind = released ? 1 : 0;
  const TAction& leftPlain = released ? mLeftReleaseAction : mLeftPressAction;
  const bool repeat = BitmapViewsRepeat(modifiers);
  // The || chain stops at the first action that is set, so one event never runs two. A right press
  // with mRightAction empty and mRightPressAction set runs the latter; with both empty it runs
  // mAction with 0, and failing that mLeftPressAction. For the left button the last two candidates
  // repeat the first two, which are known to be empty by then.
  BitmapViewsRun(action, kind, repeat) || BitmapViewsRun(plain) || BitmapViewsRun(mAction, kind, repeat) ||
      BitmapViewsRun(leftPlain);
  // An accepted event counts as handled even when no action was set.
  return true;
}

bool TBitmapView::OnLeftButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return RunButton(x, y, modifiers, false, mAction, mLeftPressAction);
}

bool TBitmapView::OnRightButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return RunButton(x, y, modifiers, false, mRightAction, mRightPressAction);
}

bool TBitmapView::OnMiddleButtonDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return RunButton(x, y, modifiers, false, mMiddleAction, mMiddlePressAction);
}

bool TBitmapView::OnLeftButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return RunButton(x, y, modifiers, true, mAction, mLeftReleaseAction);
}

bool TBitmapView::OnRightButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return RunButton(x, y, modifiers, true, mRightAction, mRightReleaseAction);
}

bool TBitmapView::OnMiddleButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return RunButton(x, y, modifiers, true, mMiddleAction, mMiddleReleaseAction);
}

// The picture is placed by the view's absolute position and is not scaled. In a view 100 wide, a
// bitmap 40 wide starts at 30 for alignment 2, at 60 for alignment 1 and at 0 for other values. A
// bitmap larger than the view gets a negative offset and so starts outside it.
void TBitmapView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TBitmap* bitmap = CurrentBitmap();
  if (!bitmap) {
    return;
  }
  const TPointT<int> size = bitmap->Size();
  int x = AbsolutePosition().mX;
  if (mAlignment == 2) {
    x += (Width() - size.mX) / 2;
  } else if (mAlignment == 1) {
    x += Width() - size.mX;
  }
  const int y = AbsolutePosition().mY + (Height() - size.mY) / 2;
  // The picture over the same pixels is copied from its kept drawing.
  const TRectT<int> rect = AbsoluteRect();
  // The key has to hold everything the drawing depends on: look, rectangle, picture position,
  // opacity and the bitmap's own state. A new input to the drawing must be added here too, or an
  // outdated drawing could be copied.
  TDrawnPixelsKey key;
  key.Add(kBitmapViewsDrawnPicture);
  AddLookState(key);
  key.Add(rect);
  key.Add(x);
  key.Add(y);
  key.Add(mOpacity);
  const bool keyed = AddBitmapState(key, bitmap);
  DrawKept(
      port, rect, key,
      [&] {
        bitmap->Draw(port, {x, y}, mOpacity);
      },
      keyed);
}

bool TBitmapView::ColorKeyEnabled() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mBitmap && mBitmap->IsColorKeyEnabled();
}

TColor TBitmapView::ColorKeyColor() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mBitmap ? mBitmap->ColorKey() : TColor(0, 0, 0);
}

// The key is stored only in the bitmap here: without one the call does nothing, and a bitmap set
// later does not receive it. TRecolorableViewBase overrides this to remember the key.
void TBitmapView::SetColorKey(bool enabled, const TColor& colour) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mBitmap) {
    mBitmap->SetColorKey(enabled, colour);
    Invalidate();
  }
}

void TBitmapView::SetBitmap(TBitmap* bitmap) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (bitmap == mBitmap.Get()) {
    return;
  }
  // The new bitmap must be in place before OnBitmapChanged, because overrides read it through
  // Bitmap().
  mBitmap = bitmap;
  OnBitmapChanged();
  // A view that already has a size keeps it, and setting null leaves the size as it was.
  if (IsUnsized() && mBitmap) {
    const TPointT<int> size = mBitmap->Size();
    SetSize(size.mX, size.mY);
  }
  Invalidate();
}

// ---- THoverBitmapView

void THoverBitmapView::SetHovered(bool hovered) {
  if (AssignIfChanged(mHovered, hovered)) {
    Invalidate();
  }
}

void THoverBitmapView::OnMouseEnter(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Entering needs an enabled view but leaving does not, so a view disabled while hovered can
  // still lose its highlight.
  if (HasHoverBitmap() && IsEnabled() && !BitmapViewsOtherCapture(this)) {
    SetHovered(true);
  }
}

void THoverBitmapView::OnMouseLeave(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (HasHoverBitmap() && !BitmapViewsOtherCapture(this)) {
    SetHovered(false);
  }
}

void THoverBitmapView::OnCaptureReleased(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A capture released inside the view leaves the flag as it is, since the pointer is still over
  // the picture.
  if (HasHoverBitmap() && !ContainsPoint(x, y)) {
    SetHovered(false);
  }
}

// A move can bring the view under a resting pointer or take it away, so the flag is set from where
// the pointer is now.
void THoverBitmapView::OnMoved() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (HasHoverBitmap()) {
    SetHovered(IsMouseOver());
  }
}

void THoverBitmapView::OnVisibilityChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (HasHoverBitmap()) {
    SetHovered(IsMouseOver());
  }
}

// Reads the look from a bitmap into the view, the opposite direction to ApplyLook. Null changes
// nothing, and a bitmap that is not recolourable supplies only its colour key. The dynamic_cast
// gives null in both cases.
void TRecolorableViewBase::TakeLook(TBitmap* bitmap) {
  if (auto* recolorable = dynamic_cast<TRecolorableBitmap*>(bitmap)) {
    mRecolorOn = recolorable->IsRecolored();
    mFirstColour = recolorable->FirstColor();
    mSecondColour = recolorable->SecondColor();
  }
  if (bitmap) {
    mColorKeyOn = bitmap->IsColorKeyEnabled();
    mColorKey = bitmap->ColorKey();
  }
}

// Only the first colour is scaled by the factor; the second is the same on plain and hover
// bitmaps. With factor 1.25 a first colour component of 100 becomes about 125.
void TRecolorableViewBase::ApplyColors(TBitmap* bitmap, float factor) const {
  if (auto* recolorable = dynamic_cast<TRecolorableBitmap*>(bitmap)) {
    if (mRecolorOn) {
      // The fixed-point product darkens even by 1: the plain bitmap takes the colour itself.
      recolorable->SetRecolor(true, factor == 1.0f ? mFirstColour : mFirstColour * factor, mSecondColour);
    } else {
      // The bitmap gets its own colours back, so only the switch changes.
      recolorable->SetRecolor(false, recolorable->FirstColor(), recolorable->SecondColor());
    }
  }
}

void TRecolorableViewBase::ApplyLook(TBitmap* bitmap, float factor) const {
  if (bitmap) {
    bitmap->SetColorKey(mColorKeyOn, mColorKey);
    ApplyColors(bitmap, factor);
  }
}

void TRecolorableViewBase::SetColors(const TColor& first, const TColor& second) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // mRecolorOn is part of the test because the colours may already match while recolouring is off,
  // as with the default white and black; the call must then still switch it on.
  if (mRecolorOn && first == mFirstColour && second == mSecondColour) {
    return;
  }
  mRecolorOn = true;
  mFirstColour = first;
  mSecondColour = second;
  ForEachBitmap([this](TBitmap* bitmap, float factor) { ApplyColors(bitmap, factor); });
  Invalidate();
}

void TRecolorableViewBase::SetColorKey(bool enabled, const TColor& colour) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (enabled == mColorKeyOn && colour == mColorKey) {
    return;
  }
  // Kept in the view as well, so that ApplyLook can hand the key to bitmaps set later.
  mColorKeyOn = enabled;
  mColorKey = colour;
  ForEachBitmap([&](TBitmap* bitmap, float) {
    if (bitmap) {
      bitmap->SetColorKey(enabled, colour);
    }
  });
  Invalidate();
}

// The first bitmap sets the view's look. Bitmaps set afterwards go through OnBitmapChanged and
// receive that look instead.
TRecolorableBitmapView::TRecolorableBitmapView(TBitmap* bitmap) : TRecolorableViewBase(bitmap) {
  TakeLook(bitmap);
}

void TRecolorableBitmapView::ForEachBitmap(const std::function<void(TBitmap*, float)>& visit) const {
  // The plain bitmap is visited even when null, so visitors must cope with null.
  visit(Bitmap(), 1.0f);
  if (mHoverBitmap) {
    visit(mHoverBitmap.Get(), mHoverFactor);
  }
}

void TRecolorableBitmapView::SetHoverBitmap(TBitmap* bitmap, float factor) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (bitmap == mHoverBitmap.Get() && factor == mHoverFactor) {
    return;
  }
  mHoverBitmap = bitmap;
  mHoverFactor = factor;
  if (mHoverBitmap) {
    mHoverBitmap->SetColorKey(mColorKeyOn, mColorKey);
    // With recolouring off the hover bitmap keeps its own recolouring state; ApplyLook would
    // switch it off.
    if (mRecolorOn) {
      ApplyColors(mHoverBitmap.Get(), mHoverFactor);
    }
  }
  Invalidate();
}

void TRecolorableBitmapView::ClearHoverBitmap() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mHoverBitmap = nullptr;
  // The flag has to go with the bitmap: once HasHoverBitmap is false, OnMouseLeave no longer
  // clears it, and a later hover bitmap would show at once.
  ClearHovered();
  Invalidate();
}

TBitmap* TRecolorableBitmapView::CurrentBitmap() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return IsHovered() && mHoverBitmap ? mHoverBitmap.Get() : Bitmap();
}

void TRecolorableBitmapView::OnBitmapChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ApplyLook(Bitmap(), 1.0f);
}

// Null entries are skipped when measuring. Bitmaps of 16 x 20 and 24 x 10 give a view of 24 x 20,
// and an empty list gives 0 x 0.
TRecolorableMultiBitmapView::TRecolorableMultiBitmapView(TConstValue<int>* index,
                                                         const std::vector<TPtr<TBitmap>>& bitmaps)
    : mBitmaps(bitmaps), mIndexValue(index) {
  if (!mBitmaps.empty()) {
    TakeLook(mBitmaps.front().Get());
  }
  int width = 0;
  int height = 0;
  for (const TPtr<TBitmap>& bitmap : mBitmaps) {
    if (bitmap) {
      width = std::max(width, bitmap->Size().mX);
      height = std::max(height, bitmap->Size().mY);
    }
  }
  SetSize(width, height);
  if (index) {
    index->AddDidChangeNotifier<&TRecolorableMultiBitmapView::Invalidate>(this);
  }
}

TRecolorableMultiBitmapView::~TRecolorableMultiBitmapView() {
  // Pairs with the registration in the constructor. The weak link gives null once the value has
  // died, and then there is nothing to remove.
  if (TConstValue<int>* index = mIndexValue.Get()) {
    index->RemoveDidChangeNotifier<&TRecolorableMultiBitmapView::Invalidate>(this);
  }
}

TBitmap* TRecolorableMultiBitmapView::CurrentBitmap() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TConstValue<int>* value = mIndexValue.Get();
  if (!value) {
    return nullptr;
  }
  const int index = value->Value();
  if (index < 0 || index >= static_cast<int>(mBitmaps.size())) {
    return nullptr;
  }
  // With three bitmaps and two hover bitmaps, index 2 fails this test and shows the plain picture
  // even while hovered. A null entry inside the hover list is returned as null, so nothing is
  // drawn.
  if (IsHovered() && index < static_cast<int>(mHoverBitmaps.size())) {
    return mHoverBitmaps[size_t(index)].Get();
  }
  return mBitmaps[size_t(index)].Get();
}

void TRecolorableMultiBitmapView::ForEachBitmap(const std::function<void(TBitmap*, float)>& visit) const {
  for (const TPtr<TBitmap>& bitmap : mBitmaps) {
    visit(bitmap.Get(), 1.0f);
  }
  for (const TPtr<TBitmap>& bitmap : mHoverBitmaps) {
    visit(bitmap.Get(), mHoverFactor);
  }
}

// Rewrites the look on both lists, the hover bitmaps with their own factor.
void TRecolorableMultiBitmapView::OnBitmapChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ForEachBitmap([this](TBitmap* bitmap, float factor) { ApplyLook(bitmap, factor); });
}

void TRecolorableMultiBitmapView::SetHoverBitmaps(const std::vector<TPtr<TBitmap>>& bitmaps, float factor) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The sizes are compared first because std::equal with three iterators reads as many elements of
  // the second list as the first one has. Entries match by identity, not by picture content.
  const bool same =
      bitmaps.size() == mHoverBitmaps.size() &&
      std::equal(bitmaps.begin(), bitmaps.end(), mHoverBitmaps.begin(),
                 [](const TPtr<TBitmap>& a, const TPtr<TBitmap>& b) { return a.Get() == b.Get(); });
  if (same && factor == mHoverFactor) {
    return;
  }
  mHoverBitmaps = bitmaps;
  mHoverFactor = factor;
  for (const TPtr<TBitmap>& bitmap : mHoverBitmaps) {
    ApplyLook(bitmap.Get(), mHoverFactor);
  }
  // Without hover bitmaps OnMouseLeave ignores the flag, so it is cleared here.
  if (mHoverBitmaps.empty()) {
    ClearHovered();
  }
  Invalidate();
}
