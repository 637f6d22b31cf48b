#pragma once

// TSwitchValueConverter<T>: the shared converter of on/off (Switch) device parameters: "On"
// above 0.5, else "Off"; any text holding "on" in any letter case reads as 1 (so "Done" does
// too), else one holding "off" as 0, else nothing. Both steps are 1.

#include "dsp/converters/ValueConverter.h"

template <class T>
class TSwitchValueConverter : public TValueConverter<T> {
public:
  TSwitchValueConverter();

  T StepUp(T value, const TRange<T>& range) const override;
  T StepDown(T value, const TRange<T>& range) const override;
  T LargeStepUp(T value, const TRange<T>& range) const override;
  T LargeStepDown(T value, const TRange<T>& range) const override;
  TString ValueToString(T value, const TRange<T>& range) const override;
  bool StringToValue(T& value, const TString& text, const TRange<T>& range) const override;
};

extern template class TSwitchValueConverter<float>;
