#include "gui/widgets/values/Sliders.h"

#include "app/graphics/surface/Surface.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/IncDecButtonPair.h"

namespace {

constexpr int kSlidersArrowHeight = 18;
constexpr int kMiniSliderInset = 4;

template <class T>
int SlidersKnobPosition(const TSliderBase<T>& slider, const TRectT<int>& rect) {
  TValueConverter<T>* converter = slider.ValueConverter();
  const int length = slider.IsVertical() ? rect.mHeight : rect.mWidth;
  return converter ? int(converter->ValueToPosition(slider.CurrentValue(), slider.Range(), length)) : 0;
}

}  // namespace

// ---- TSlider

template <class T>
TSlider<T>::TSlider(TValue<T>* value, const TRange<T>& range, T defaultValue, int mode)
    : TSliderBase<T>(value, range, defaultValue, mode) {
  mArrows = new TIncDecButtonPair();
  mArrows->IncrementArrow()->mLeftPressAction = [this] { Step(true, false); };
  mArrows->IncrementArrow()->mRightPressAction = [this] { Step(true, true); };
  mArrows->DecrementArrow()->mLeftPressAction = [this] { Step(false, false); };
  mArrows->DecrementArrow()->mRightPressAction = [this] { Step(false, true); };
  this->InsertChild(mArrows.Get(), this->ChildCount());
  this->SetSize(146, 18);
}

template <class T>
TSlider<T>::~TSlider() = default;

template <class T>
void TSlider<T>::Step(bool up, bool large) {
  TValueConverter<T>* converter = this->ValueConverter();
  if (!converter) {
    return;
  }
  const T current = this->CurrentValue();
  const TRange<T>& range = this->Range();
  if (up) {
    this->SetValue(current + (large ? converter->LargeStepUp(current, range) : converter->StepUp(current, range)));
  } else {
    this->SetValue(current - (large ? converter->LargeStepDown(current, range) : converter->StepDown(current, range)));
  }
  this->NotifyEdit(false);
}

template <class T>
void TSlider<T>::OnResized() {
  TSliderBase<T>::OnResized();
  if (this->IsVertical()) {
    mArrows->SetPosition(0, this->Height() - kSlidersArrowHeight);
    mArrows->SetSize(this->Width(), kSlidersArrowHeight);
  } else {
    mArrows->SetPosition(0, 0);
    mArrows->SetSize(mArrows->Width(), this->Height());
  }
}

template <class T>
TRectT<int> TSlider<T>::SliderRect() const {
  TRectT<int> rect = this->AbsoluteRect();
  if (!mArrows->IsVisible()) {
    return rect;
  }
  if (this->IsVertical()) {
    rect.mHeight -= mArrows->Height();
  } else {
    rect.mX += mArrows->Width();
    rect.mWidth -= mArrows->Width();
  }
  return rect;
}

template <class T>
void TSlider<T>::OnEnabledChanged() {
  mArrows->SetEnabled(this->IsEnabled());
  this->Invalidate();
}

template <class T>
void TSlider<T>::Draw(TSurface& port) {
  TSkin* skin = TSkin::Current();
  if (!skin) {
    return;
  }
  const TRectT<int> rect = SliderRect();
  const int position = SlidersKnobPosition(*this, rect);
  if (this->IsVertical()) {
    skin->DrawVerticalSlider(port, rect, position, this->IsHovered(), this->IsEnabled());
  } else {
    skin->DrawHorizontalSlider(port, rect, position, this->IsHovered(), this->IsEnabled(), this->Mode());
  }
}

// ---- TMiniSlider

template <class T>
TMiniSlider<T>::TMiniSlider(TValue<T>* value, const TRange<T>& range, T defaultValue, int mode)
    : TSliderBase<T>(value, range, defaultValue, mode) {
  this->SetSize(60, 14);
}

template <class T>
TMiniSlider<T>::~TMiniSlider() = default;

template <class T>
TRectT<int> TMiniSlider<T>::SliderRect() const {
  const TRectT<int> rect = this->AbsoluteRect();
  return {rect.mX + kMiniSliderInset, rect.mY + kMiniSliderInset, rect.mWidth - 2 * kMiniSliderInset,
          rect.mHeight - 2 * kMiniSliderInset};
}

template <class T>
int TMiniSlider<T>::KnobLength() const {
  const TRectT<int> rect = SliderRect();
  return this->IsVertical() ? rect.mWidth : rect.mHeight;
}

template <class T>
void TMiniSlider<T>::Draw(TSurface& port) {
  TSkin* skin = TSkin::Current();
  if (!skin) {
    return;
  }
  const TRectT<int> rect = SliderRect();
  const int position = SlidersKnobPosition(*this, rect);
  if (this->IsVertical()) {
    skin->DrawVerticalMiniSlider(port, rect, position, this->IsHovered(), this->IsEnabled(), this->Mode());
  } else {
    skin->DrawHorizontalMiniSlider(port, rect, position, this->IsHovered(), this->IsEnabled(), this->Mode());
  }
}

// ---- TLedSliderView

template <class T>
TLedSliderView<T>::TLedSliderView(TValue<T>* value, const TRange<T>& range, T defaultValue, int mode)
    : TSliderBase<T>(value, range, defaultValue, mode) {
  this->SetSize(12, 12);
}

template <class T>
TLedSliderView<T>::~TLedSliderView() = default;

template <class T>
TColor TLedSliderView<T>::FillColor(T value) const {
  TSkin* skin = TSkin::Current();
  const TSkinColors* colours = TSkinColors::Instance();
  if (!skin || !colours) {
    return TColor(0, 0, 0);
  }
  const TRange<T>& range = this->Range();
  const float span = range.Max() - range.Min();
  const float fraction = span != 0.0f ? (value - range.Min()) / span : 0.0f;
  TColor fill = colours->mSlider.Value();
  fill.Blend(skin->DarkBodyColor(), fraction);
  return fill;
}

template <class T>
void TLedSliderView<T>::Draw(TSurface& port) {
  TSkin* skin = TSkin::Current();
  if (!skin) {
    return;
  }
  const TRectT<int> rect = this->AbsoluteRect();
  const TPointT<float> centre{float(rect.mX) + float(rect.mWidth) / 2.0f,
                              float(rect.mY) + float(rect.mHeight) / 2.0f};
  const float radius = float(rect.mWidth) / 2.0f - 1.0f;
  TColor fill = FillColor(this->CurrentValue());
  if (this->IsHovered()) {
    fill = fill * 1.2f;
  }
  port.FillCircle(centre, radius, fill, 1.0f);
  port.DrawCircle(centre, radius, skin->DarkBodyColor() * 0.8f, 1.0f, 1.0f);
}

template class TSlider<float>;
template class TSlider<int>;
template class TMiniSlider<float>;
template class TMiniSlider<int>;
template class TLedSliderView<float>;
