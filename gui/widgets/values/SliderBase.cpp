#include "gui/widgets/values/SliderBase.h"

#include "dsp/converters/ValueConverter.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/MainFrameView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

namespace {

// Scales shorter than this many positions make relative drags too coarse.
constexpr int kSliderMinimumScale = 250;
// Int ranges up to this span move one value per threshold distance.
constexpr int kSliderSmallIntSpan = 249;

template <class T>
T SliderClamp(T value, const TRange<T>& range) {
  return std::clamp(value, std::min(range.Min(), range.Max()), std::max(range.Min(), range.Max()));
}

}  // namespace

template <class T>
TSliderBase<T>::TSliderBase(TValue<T>* value, const TRange<T>& range, T defaultValue, int mode)
    : TValueControlBase<T>(value, range, defaultValue, mode), mShownValue(defaultValue) {}

template <class T>
TSliderBase<T>::~TSliderBase() = default;

template <class T>
TRectT<int> TSliderBase<T>::KnobTrackRect() const {
  TRectT<int> rect = SliderRect();
  const int knob = KnobLength();
  if (IsVertical()) {
    rect.mY += knob / 2;
    rect.mHeight -= knob;
  } else {
    rect.mX += knob / 2;
    rect.mWidth -= knob;
  }
  return rect;
}

template <class T>
int TSliderBase<T>::TrackLength() const {
  const TRectT<int> track = KnobTrackRect();
  return IsVertical() ? track.mHeight : track.mWidth;
}

template <class T>
T TSliderBase<T>::CurrentValue() const {
  if (this->HasMouseCapture()) {
    return mShownValue.Value();
  }
  const TValue<T>* value = Value();
  return value ? value->Value() : Range().Min();
}

template <class T>
void TSliderBase<T>::SetValue(T value) {
  value = SliderClamp(value, Range());
  if (this->HasMouseCapture() && value != mShownValue.Value()) {
    mShownValue.SetValue(value);
    this->Invalidate();
  }
  if (TValue<T>* model = Value()) {
    model->SetValue(value);
  }
}

template <class T>
void TSliderBase<T>::NotifyEdit(bool rightButton) {
  mChangeNotification(rightButton);
  OnValueEdited(rightButton);
}

template <class T>
void TSliderBase<T>::OnCaptureStarted(int x, int y, int modifiers) {
  const TValue<T>* value = Value();
  mShownValue.SetValue(value ? value->Value() : Range().Min());
  mResetPending = false;
  mRelativeDrag = false;
  mWarp.Begin(*this);
  mSavedPointer = {x, y};
  const TRectT<int> track = KnobTrackRect();
  const int length = IsVertical() ? track.mHeight : track.mWidth;
  const int position =
      ValueConverter() ? int(ValueConverter()->ValueToPosition(CurrentValue(), Range(), length)) : 0;
  if (IsVertical()) {
    mGrabOffset = {0, y - (track.mY + track.mHeight - position)};
  } else {
    mGrabOffset = {x - track.mX - position, 0};
  }
  const int offset = IsVertical() ? mGrabOffset.mY : mGrabOffset.mX;
  const bool rightButton = (modifiers & kMouseRightHeld) != 0;
  if (std::abs(offset) < KnobLength() / 2) {
    // On the knob: it stays under the same spot of the pointer.
    NotifyEdit(rightButton);
    return;
  }
  mGrabOffset = {0, 0};
  AbsoluteDrag(x, y, modifiers);
}

template <class T>
void TSliderBase<T>::AbsoluteDrag(int x, int y, int modifiers) {
  if (!ValueConverter()) {
    return;
  }
  const TRectT<int> track = KnobTrackRect();
  const int length = IsVertical() ? track.mHeight : track.mWidth;
  const float position = IsVertical() ? float(mGrabOffset.mY + track.mHeight - (y - track.mY))
                                      : float(x - track.mX - mGrabOffset.mX);
  SetValue(ValueConverter()->PositionToValue(position, length, Range()));
  NotifyEdit((modifiers & kMouseRightHeld) != 0);
}

template <class T>
bool TSliderBase<T>::OnMouseDrag(int x, int y, int modifiers) {
  if (!this->HasMouseCapture()) {
    return false;
  }
  if (mWarp.IsActive()) {
    RelativeDrag(x, y, modifiers);
  } else {
    AbsoluteDrag(x, y, modifiers);
  }
  return true;
}

template <class T>
void TSliderBase<T>::RelativeDrag(int x, int y, int modifiers) {
  if (!ValueConverter()) {
    return;
  }
  mRelativeDrag = true;
  const bool vertical = IsVertical();
  const int delta = vertical ? mSavedPointer.mY - y : x - mSavedPointer.mX;
  const bool control = (modifiers & kMouseControl) != 0;
  int threshold = ValueDragThreshold();
  const int length = TrackLength();
  int scale = std::max(length, kSliderMinimumScale) * (control ? 25 : 1);
  if constexpr (std::is_same_v<T, int>) {
    const long long span = std::llabs((long long)Range().Max() - (long long)Range().Min());
    if (span <= kSliderSmallIntSpan) {
      scale = int(span);
      if (control) {
        threshold = ScaledValueDragThreshold(threshold, 8);
      }
    }
  }
  if (threshold == kNoValueDragStep || std::abs(delta) < threshold || scale <= 0) {
    return;
  }
  const T current = CurrentValue();
  T next = current + ValueConverter()->PositionDeltaToValue(delta / threshold, current, scale, Range());
  next = this->SnapDragged(next, scale);
  SetValue(SliderClamp(next, Range()));
  if (mWarp.IsActive() && !mResetPending && this->MainFrame() && this->Window()) {
    WarpToKnob(x, y);
  } else {
    mSavedPointer = {x, y};
  }
  mGrabOffset = {0, 0};
  NotifyEdit((modifiers & kMouseRightHeld) != 0);
}

template <class T>
void TSliderBase<T>::WarpToKnob(int x, int y) {
  const TRectT<int> track = KnobTrackRect();
  const int length = IsVertical() ? track.mHeight : track.mWidth;
  const int position =
      ValueConverter() ? int(ValueConverter()->ValueToPosition(CurrentValue(), Range(), length)) : 0;
  const TPointT<int> knob = IsVertical() ? TPointT<int>{track.mX + track.mWidth / 2, track.mY + track.mHeight - position}
                                         : TPointT<int>{track.mX + position, track.mY + track.mHeight / 2};
  mSavedPointer = mWarp.WarpTo(*this, knob);
  if (mWarp.IsRefused()) {
    mSavedPointer = {x, y};
  }
}

template <class T>
bool TSliderBase<T>::OnLeftDoubleClick(int x, int y, int modifiers) {
  if (!this->HasMouseCapture()) {
    return false;
  }
  if (mRelativeDrag) {
    return true;
  }
  mResetPending = true;
  SetValue(DefaultValue());
  ReleaseMouseCapture(x, y, modifiers);
  return true;
}

template <class T>
void TSliderBase<T>::OnCaptureReleased(int x, int y, int modifiers) {
  this->SetHovered(SliderRect().ContainsPoint({x, y}));
  const TValue<T>* value = Value();
  const T settled = mReturnToDefaultOnRelease ? DefaultValue() : (value ? value->Value() : Range().Min());
  SetValue(settled);
  mShownValue.SetValue(SliderClamp(settled, Range()));
  if (mWarp.IsActive()) {
    if (mRelativeDrag && !mResetPending && this->MainFrame() && this->Window()) {
      WarpToKnob(x, y);
    }
    mWarp.End(*this);
  }
  mRelativeDrag = false;
  this->Invalidate();
}

template <class T>
bool TSliderBase<T>::OnMouseMove(int x, int y, int modifiers) {
  if (!MouseCaptureView() && this->IsEnabled()) {
    this->SetHovered(SliderRect().ContainsPoint({x, y}));
  }
  return false;
}

template <class T>
void TSliderBase<T>::OnMouseEnter(int x, int y, int modifiers) {
  if (!MouseCaptureView() && this->IsEnabled() && SliderRect().ContainsPoint({x, y})) {
    this->SetHovered(true);
  }
}

template <class T>
void TSliderBase<T>::OnMouseLeave(int x, int y, int modifiers) {
  if (!this->HasMouseCapture()) {
    this->SetHovered(false);
  }
}

template class TSliderBase<float>;
template class TSliderBase<int>;
