#include "gui/widgets/bitmaps/BitmapViews.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/core/GuiInputState.h"

namespace {

bool BitmapViewsRepeat(int modifiers) { return (modifiers & kMouseAutoRepeat) != 0; }

// Runs the first set one of an action (with its argument) and a plain action.
bool BitmapViewsRun(const TKeyBindingAction& action, uint32_t kind, bool repeat) {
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

bool BitmapViewsOtherCapture(const TGuiEventTarget* self) {
  TGuiEventTarget* capture = MouseCaptureView();
  return capture && capture != self;
}

}  // namespace

TBitmapView::TBitmapView() = default;

TBitmapView::TBitmapView(TBitmap* bitmap) : mBitmap(bitmap) {
  if (mBitmap) {
    const TPointT<int> size = mBitmap->Size();
    SetSize(size.mX, size.mY);
  }
}

TBitmapView::~TBitmapView() = default;

bool TBitmapView::WantsMouseCapture(int x, int y, int modifiers) {
  if (!TControl::WantsMouseCapture(x, y, modifiers)) {
    return false;
  }
  return mLeftPressAction || mRightPressAction || mLeftReleaseAction || mRightReleaseAction ||
         !mAction.IsEmpty() || !mRightAction.IsEmpty();
}

bool TBitmapView::AcceptsButtonEvent(int modifiers) const {
  if (BitmapViewsRepeat(modifiers) && !mAutoRepeat) {
    return false;
  }
  return IsEnabled() && HasMouseCapture();
}

bool TBitmapView::OnLeftButtonDown(int x, int y, int modifiers) {
  if (!AcceptsButtonEvent(modifiers)) {
    return false;
  }
  const bool repeat = BitmapViewsRepeat(modifiers);
  BitmapViewsRun(mAction, 0, repeat) || BitmapViewsRun(mLeftPressAction);
  return true;
}

bool TBitmapView::OnRightButtonDown(int x, int y, int modifiers) {
  if (!AcceptsButtonEvent(modifiers)) {
    return false;
  }
  const bool repeat = BitmapViewsRepeat(modifiers);
  BitmapViewsRun(mRightAction, 0, repeat) || BitmapViewsRun(mRightPressAction) ||
      BitmapViewsRun(mAction, 0, repeat) || BitmapViewsRun(mLeftPressAction);
  return true;
}

bool TBitmapView::OnMiddleButtonDown(int x, int y, int modifiers) {
  if (!AcceptsButtonEvent(modifiers)) {
    return false;
  }
  const bool repeat = BitmapViewsRepeat(modifiers);
  BitmapViewsRun(mMiddleAction, 0, repeat) || BitmapViewsRun(mMiddlePressAction) ||
      BitmapViewsRun(mAction, 0, repeat) || BitmapViewsRun(mLeftPressAction);
  return true;
}

bool TBitmapView::OnLeftButtonUp(int x, int y, int modifiers) {
  if (!AcceptsButtonEvent(modifiers) || !ContainsPoint(x, y)) {
    return false;
  }
  const bool repeat = BitmapViewsRepeat(modifiers);
  BitmapViewsRun(mAction, 1, repeat) || BitmapViewsRun(mLeftReleaseAction);
  return true;
}

bool TBitmapView::OnRightButtonUp(int x, int y, int modifiers) {
  if (!AcceptsButtonEvent(modifiers) || !ContainsPoint(x, y)) {
    return false;
  }
  const bool repeat = BitmapViewsRepeat(modifiers);
  BitmapViewsRun(mRightAction, 1, repeat) || BitmapViewsRun(mRightReleaseAction) ||
      BitmapViewsRun(mAction, 1, repeat) || BitmapViewsRun(mLeftReleaseAction);
  return true;
}

bool TBitmapView::OnMiddleButtonUp(int x, int y, int modifiers) {
  if (!AcceptsButtonEvent(modifiers) || !ContainsPoint(x, y)) {
    return false;
  }
  const bool repeat = BitmapViewsRepeat(modifiers);
  BitmapViewsRun(mMiddleAction, 1, repeat) || BitmapViewsRun(mMiddleReleaseAction) ||
      BitmapViewsRun(mAction, 1, repeat) || BitmapViewsRun(mLeftReleaseAction);
  return true;
}

void TBitmapView::Draw(TSurface& port) {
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
  bitmap->Draw(port, {x, y}, mOpacity);
}

bool TBitmapView::ColorKeyEnabled() const { return mBitmap && mBitmap->IsColorKeyEnabled(); }

TColor TBitmapView::ColorKeyColor() const { return mBitmap ? mBitmap->ColorKey() : TColor(0, 0, 0); }

void TBitmapView::SetColorKey(bool enabled, const TColor& colour) {
  if (mBitmap) {
    mBitmap->SetColorKey(enabled, colour);
    Invalidate();
  }
}

void TBitmapView::SetBitmap(TBitmap* bitmap) {
  if (bitmap == mBitmap.Get()) {
    return;
  }
  mBitmap = bitmap;
  OnBitmapChanged();
  if (IsUnsized() && mBitmap) {
    const TPointT<int> size = mBitmap->Size();
    SetSize(size.mX, size.mY);
  }
  Invalidate();
}

TRecolorableBitmapView::TRecolorableBitmapView(TBitmap* bitmap) : TBitmapView(bitmap) {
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

TRecolorableBitmapView::~TRecolorableBitmapView() = default;

void TRecolorableBitmapView::ApplyColors(TBitmap* bitmap, float factor) const {
  if (auto* recolorable = dynamic_cast<TRecolorableBitmap*>(bitmap)) {
    if (mRecolorOn) {
      // The fixed-point product darkens even by 1: the plain bitmap takes the colour itself.
      recolorable->SetRecolor(true, factor == 1.0f ? mFirstColour : mFirstColour * factor, mSecondColour);
    } else {
      recolorable->SetRecolor(false, recolorable->FirstColor(), recolorable->SecondColor());
    }
  }
}

void TRecolorableBitmapView::SetColors(const TColor& first, const TColor& second) {
  if (mRecolorOn && first == mFirstColour && second == mSecondColour) {
    return;
  }
  mRecolorOn = true;
  mFirstColour = first;
  mSecondColour = second;
  ApplyColors(Bitmap(), 1.0f);
  if (mHoverBitmap) {
    ApplyColors(mHoverBitmap.Get(), mHoverFactor);
  }
  Invalidate();
}

void TRecolorableBitmapView::SetHoverBitmap(TBitmap* bitmap, float factor) {
  if (bitmap == mHoverBitmap.Get() && factor == mHoverFactor) {
    return;
  }
  mHoverBitmap = bitmap;
  mHoverFactor = factor;
  if (mHoverBitmap) {
    mHoverBitmap->SetColorKey(mColorKeyOn, mColorKey);
    if (mRecolorOn) {
      ApplyColors(mHoverBitmap.Get(), mHoverFactor);
    }
  }
  Invalidate();
}

void TRecolorableBitmapView::ClearHoverBitmap() {
  mHoverBitmap = nullptr;
  mHovered = false;
  Invalidate();
}

TBitmap* TRecolorableBitmapView::CurrentBitmap() const {
  return mHovered && mHoverBitmap ? mHoverBitmap.Get() : Bitmap();
}

void TRecolorableBitmapView::OnBitmapChanged() {
  if (TBitmap* bitmap = Bitmap()) {
    bitmap->SetColorKey(mColorKeyOn, mColorKey);
    ApplyColors(bitmap, 1.0f);
  }
}

void TRecolorableBitmapView::SetColorKey(bool enabled, const TColor& colour) {
  if (enabled == mColorKeyOn && colour == mColorKey) {
    return;
  }
  mColorKeyOn = enabled;
  mColorKey = colour;
  for (TBitmap* bitmap : {Bitmap(), mHoverBitmap.Get()}) {
    if (bitmap) {
      bitmap->SetColorKey(enabled, colour);
    }
  }
  Invalidate();
}

void TRecolorableBitmapView::SetHovered(bool hovered) {
  if (hovered != mHovered) {
    mHovered = hovered;
    Invalidate();
  }
}

void TRecolorableBitmapView::OnMouseEnter(int x, int y, int modifiers) {
  if (mHoverBitmap && IsEnabled() && !BitmapViewsOtherCapture(this)) {
    SetHovered(true);
  }
}

void TRecolorableBitmapView::OnMouseLeave(int x, int y, int modifiers) {
  if (mHoverBitmap && !BitmapViewsOtherCapture(this)) {
    SetHovered(false);
  }
}

void TRecolorableBitmapView::OnCaptureReleased(int x, int y, int modifiers) {
  if (mHoverBitmap && !ContainsPoint(x, y)) {
    SetHovered(false);
  }
}

void TRecolorableBitmapView::OnMoved() {
  if (mHoverBitmap) {
    SetHovered(IsMouseOver());
  }
}

void TRecolorableBitmapView::OnVisibilityChanged() {
  if (mHoverBitmap) {
    SetHovered(IsMouseOver());
  }
}
