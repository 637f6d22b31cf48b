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
    : TValueControlBase<T>(value, range, defaultValue, mode), mDragValue(defaultValue) {
  this->SetSize(36, 36);
}

template <class T>
TRotaryEncoder<T>::~TRotaryEncoder() = default;

template <class T>
T TRotaryEncoder<T>::CurrentValue() const {
  if (this->HasMouseCapture()) {
    return mDragValue;
  }
  const TValue<T>* value = Value();
  return value ? value->Value() : DefaultValue();
}

template <class T>
float TRotaryEncoder<T>::Fraction() const {
  const float span = Range().Max() - Range().Min();
  return span != 0.0f ? (CurrentValue() - Range().Min()) / span : 0.0f;
}

template <class T>
TPointT<int> TRotaryEncoder<T>::PointerPosition(int x, int y) const {
  return this->Window() ? this->MouseWindowPosition() : TPointT<int>{x, y};
}

template <class T>
void TRotaryEncoder<T>::OnCaptureStarted(int x, int y, int modifiers) {
  const TValue<T>* value = Value();
  mDragValue = value ? value->Value() : DefaultValue();
  mSavedPointer = PointerPosition(x, y);
  mPressPointer = mSavedPointer;
  mResetPending = false;
  mDragged = false;
  OnValueEdited((modifiers & kMouseRightHeld) != 0);
  mWarp.Begin(*this);
}

template <class T>
bool TRotaryEncoder<T>::OnMouseDrag(int x, int y, int modifiers) {
  if (!this->HasMouseCapture()) {
    return false;
  }
  mDragged = true;
  const TPointT<int> pointer = PointerPosition(x, y);
  const int delta = mSavedPointer.mY - pointer.mY;
  const int threshold = ValueDragThreshold();
  if (threshold == kNoValueDragStep || std::abs(delta) < threshold || !ValueConverter()) {
    return true;
  }
  const int scale = (modifiers & kMouseControl) ? kRotaryEncoderFineScale : kRotaryEncoderScale;
  const T current = CurrentValue();
  T next = current + ValueConverter()->PositionDeltaToValue(delta, current, scale, Range());
  next = this->SnapDragged(next, scale);
  next = std::clamp(next, std::min(Range().Min(), Range().Max()), std::max(Range().Min(), Range().Max()));
  if (AssignIfChanged(mDragValue, next)) {
    this->Invalidate();
  }
  if (TValue<T>* value = Value()) {
    value->SetValue(next);
  }
  OnValueEdited((modifiers & kMouseRightHeld) != 0);
  TPointT<int> now = pointer;
  if (mWarp.IsActive() && this->Height() > 0) {
    // The hidden pointer wraps within the knob's height, so it never reaches a screen edge.
    const int top = this->AbsolutePosition().mY;
    const int height = this->Height();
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
  if (!this->HasMouseCapture()) {
    return false;
  }
  if (mDragged) {
    return true;
  }
  mResetPending = true;
  mDragValue = DefaultValue();
  if (TValue<T>* value = Value()) {
    value->SetValue(DefaultValue());
  }
  ReleaseMouseCapture(x, y, modifiers);
  return true;
}

template <class T>
void TRotaryEncoder<T>::OnCaptureReleased(int x, int y, int modifiers) {
  this->SetHovered(this->AbsoluteRect().ContainsPoint({x, y}));
  if (mWarp.IsActive()) {
    if (mDragged && !mResetPending) {
      mWarp.WarpTo(*this, mPressPointer);
    }
    mWarp.End(*this);
  }
  if (TValue<T>* value = Value()) {
    value->SetValue(value->Value());
  }
  this->Invalidate();
}

template <class T>
void TRotaryEncoder<T>::OnMouseEnter(int x, int y, int modifiers) {
  const TGuiEventTarget* capture = MouseCaptureView();
  if (this->IsEnabled() && (!capture || capture == this) && !this->IsHovered()) {
    this->SetHovered(true);
  }
}

template <class T>
void TRotaryEncoder<T>::OnMouseLeave(int x, int y, int modifiers) {
  const TGuiEventTarget* capture = MouseCaptureView();
  if (!capture || capture == this) {
    this->SetHovered(false);
  }
}

template <class T>
void TRotaryEncoder<T>::Draw(TSurface& port) {
  if (TSkin* skin = TSkin::Current()) {
    skin->DrawKnob(port, this->AbsoluteRect(), Fraction(), this->IsHovered(), this->IsEnabled(), Mode());
  }
}

template class TRotaryEncoder<float>;

