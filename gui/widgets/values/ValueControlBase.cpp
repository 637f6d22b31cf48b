/*
 * Ties a control to a model value, keeps a converter for it and adjusts dragged values. While the
 * control lives, a change of the model value calls Invalidate, and the destructor undoes that
 * link. SnapDragged only calculates; storing its result is left to the caller.
 */
#include "gui/widgets/values/ValueControlBase.h"

#include "base/core/AssignIfChanged.h"
#include "document/ObservableValue.h"
#include "dsp/converters/ValueConverter.h"

#include <cmath>
#include <type_traits>

namespace {

template <class T>
TValueConverter<T>* DefaultValueConverter() {
  if constexpr (std::is_same_v<T, float>) {
    return new TValueConverter<float>({0.0f, 100.0f}, TString(u"%"), TString(), TString(u"%.3f"),
                                      TString(u"%g"));
  } else {
    return new TValueConverter<int>({0, 100}, TString(u"%"), TString(), TString(u"%d"), TString(u"%d"));
  }
}

}  // namespace

template <class T>
TValueControlBase<T>::TValueControlBase(TValue<T>* value, const TRange<T>& range, T defaultValue, int mode)
    : mValue(value), mRange(range), mDefaultValue(defaultValue), mMode(mode) {
  if (value) {
    value->template AddDidChangeNotifier<&TValueControlBase::Invalidate>(this);
  }
  mConverter = DefaultValueConverter<T>();
}

template <class T>
TValueControlBase<T>::~TValueControlBase() {
  // The value is held weakly and may be gone by now; if it lives on, it must not keep a notifier
  // to a destroyed control.
  if (TValue<T>* value = mValue.Get()) {
    value->template RemoveDidChangeNotifier<&TValueControlBase::Invalidate>(this);
  }
}

template <class T>
void TValueControlBase<T>::SetValueConverter(TValueConverter<T>* converter) {
  if (converter != mConverter.Get()) {
    mConverter = converter;
    Invalidate();
  }
}

template <class T>
T TValueControlBase<T>::SnapDragged(T next, int scale) const {
  if (!mSnapToDefault && mMode != 1) {
    return next;
  }
  // The value of one position is the snap distance, and both comparisons are strict. If it is 1 in
  // a range of 0 to 100, mode 1 turns 49.4 into 50 but leaves 49 alone. The default is tested
  // first, so it wins where both are near.
  const double unit = std::abs(double(mConverter->PositionDeltaToValue(1, scale, mRange)));
  // Integer division drops the half: 0 to 127 has its middle at 63.
  const T middle = mRange.Min() + (mRange.Max() - mRange.Min()) / T(2);
  if (mSnapToDefault && std::abs(double(next) - double(mDefaultValue)) < unit) {
    return mDefaultValue;
  }
  if (mMode == 1 && std::abs(double(next) - double(middle)) < unit) {
    return middle;
  }
  return next;
}

template <class T>
void TValueControlBase<T>::SetHovered(bool hovered) {
  if (AssignIfChanged(mHovered, hovered)) {
    Invalidate();
  }
}

template <class T>
void TValueControlBase<T>::OnMoved() {
  SetHovered(IsMouseOver());
}

template <class T>
void TValueControlBase<T>::OnVisibilityChanged() {
  SetHovered(IsMouseOver());
}

template class TValueControlBase<float>;
template class TValueControlBase<int>;
