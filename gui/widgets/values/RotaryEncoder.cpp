#include "gui/widgets/values/RotaryEncoder.h"

#include "base/core/AssignIfChanged.h"
#include "document/ObservableValue.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/Skin.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kRotaryEncoderScale = 250;
constexpr int kRotaryEncoderFineScale = 6250;
}  // namespace

template <class T>
TRotaryEncoder<T>::TRotaryEncoder(TValue<T>* value, const TRange<T>& range, T defaultValue, int mode)
    : mValue(value), mMode(mode), mRange(range), mDefaultValue(defaultValue), mDragValue(defaultValue) {
  if (value) {
    value->template AddDidChangeNotifier<&TRotaryEncoder::Invalidate>(this);
  }
  mConverter = new TValueConverter<float>({0.0f, 100.0f}, TString(u"%"), TString(), TString(u"%.3f"), TString(u"%g"));
  SetSize(36, 36);
}

template <class T>
TRotaryEncoder<T>::~TRotaryEncoder() {
  if (TValue<T>* value = mValue.Get()) {
    value->template RemoveDidChangeNotifier<&TRotaryEncoder::Invalidate>(this);
  }
}

template <class T>
T TRotaryEncoder<T>::CurrentValue() const {
  if (HasMouseCapture()) {
    return mDragValue;
  }
  const TValue<T>* value = mValue.Get();
  return value ? value->Value() : mDefaultValue;
}

template <class T>
float TRotaryEncoder<T>::Fraction() const {
  const float span = mRange.Max() - mRange.Min();
  return span != 0.0f ? (CurrentValue() - mRange.Min()) / span : 0.0f;
}

template <class T>
TPointT<int> TRotaryEncoder<T>::PointerPosition(int x, int y) const {
  return Window() ? MouseWindowPosition() : TPointT<int>{x, y};
}

template <class T>
void TRotaryEncoder<T>::OnCaptureStarted(int x, int y, int modifiers) {
  const TValue<T>* value = mValue.Get();
  mDragValue = value ? value->Value() : mDefaultValue;
  mSavedPointer = PointerPosition(x, y);
  mPressPointer = mSavedPointer;
  mResetPending = false;
  mDragged = false;
  OnValueEdited((modifiers & kMouseRightHeld) != 0);
  mWarp.Begin(*this);
}

template <class T>
bool TRotaryEncoder<T>::OnMouseDrag(int x, int y, int modifiers) {
  if (!HasMouseCapture()) {
    return false;
  }
  mDragged = true;
  const TPointT<int> pointer = PointerPosition(x, y);
  const int delta = mSavedPointer.mY - pointer.mY;
  const int threshold = ValueDragThreshold();
  if (threshold == kNoValueDragStep || std::abs(delta) < threshold || !mConverter) {
    return true;
  }
  const int scale = (modifiers & kMouseControl) ? kRotaryEncoderFineScale : kRotaryEncoderScale;
  const T current = CurrentValue();
  T next = current + mConverter->PositionDeltaToValue(delta, current, scale, mRange);
  const double unit = std::abs(double(mConverter->PositionDeltaToValue(1, scale, mRange)));
  const T middle = mRange.Min() + (mRange.Max() - mRange.Min()) / T(2);
  if (mSnapToDefault && std::abs(double(next) - double(mDefaultValue)) < unit) {
    next = mDefaultValue;
  } else if (mMode == 1 && std::abs(double(next) - double(middle)) < unit) {
    next = middle;
  }
  next = std::clamp(next, std::min(mRange.Min(), mRange.Max()), std::max(mRange.Min(), mRange.Max()));
  if (AssignIfChanged(mDragValue, next)) {
    Invalidate();
  }
  if (TValue<T>* value = mValue.Get()) {
    value->SetValue(next);
  }
  OnValueEdited((modifiers & kMouseRightHeld) != 0);
  TPointT<int> now = pointer;
  if (mWarp.IsActive() && Height() > 0) {
    // The hidden pointer wraps within the knob's height, so it never reaches a screen edge.
    const int top = AbsolutePosition().mY;
    const int height = Height();
    const int wrapped = top + (((height + pointer.mY - top) % height) + height) % height;
    if (wrapped != pointer.mY) {
      now = mWarp.WarpTo(*this, {pointer.mX, wrapped});
      if (mWarp.IsRefused()) {
        now = pointer;
      }
    }
  }
  mSavedPointer = now;
  return true;
}

template <class T>
bool TRotaryEncoder<T>::OnLeftDoubleClick(int x, int y, int modifiers) {
  if (!HasMouseCapture()) {
    return false;
  }
  if (mDragged) {
    return true;
  }
  mResetPending = true;
  mDragValue = mDefaultValue;
  if (TValue<T>* value = mValue.Get()) {
    value->SetValue(mDefaultValue);
  }
  ReleaseMouseCapture(x, y, modifiers);
  return true;
}

template <class T>
void TRotaryEncoder<T>::OnCaptureReleased(int x, int y, int modifiers) {
  mHovered = AbsoluteRect().ContainsPoint({x, y});
  if (mWarp.IsActive()) {
    if (mDragged && !mResetPending) {
      mWarp.WarpTo(*this, mPressPointer);
    }
    mWarp.End(*this);
  }
  if (TValue<T>* value = mValue.Get()) {
    value->SetValue(value->Value());
  }
  Invalidate();
}

template <class T>
void TRotaryEncoder<T>::SetHovered(bool hovered) {
  if (AssignIfChanged(mHovered, hovered)) {
    Invalidate();
  }
}

template <class T>
void TRotaryEncoder<T>::OnMouseEnter(int x, int y, int modifiers) {
  const TGuiEventTarget* capture = MouseCaptureView();
  if (IsEnabled() && (!capture || capture == this) && !mHovered) {
    SetHovered(true);
  }
}

template <class T>
void TRotaryEncoder<T>::OnMouseLeave(int x, int y, int modifiers) {
  const TGuiEventTarget* capture = MouseCaptureView();
  if (!capture || capture == this) {
    SetHovered(false);
  }
}

template <class T>
void TRotaryEncoder<T>::OnMoved() {
  SetHovered(IsMouseOver());
}

template <class T>
void TRotaryEncoder<T>::OnVisibilityChanged() {
  SetHovered(IsMouseOver());
}

template <class T>
void TRotaryEncoder<T>::Draw(TSurface& port) {
  if (TSkin* skin = TSkin::Current()) {
    skin->DrawKnob(port, AbsoluteRect(), Fraction(), mHovered, IsEnabled(), mMode);
  }
}

template class TRotaryEncoder<float>;

