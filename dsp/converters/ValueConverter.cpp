#include "dsp/converters/ValueConverter.h"

#include "base/text/NumberFormatting.h"
#include "dsp/DspRounding.h"

#include <cmath>

namespace {

// Stores a double result back as the converter's type: floats are rounded, ints cut toward zero.
template <class T>
T ConverterResultFromDouble(double value) {
  if constexpr (std::is_same_v<T, float>) {
    return static_cast<float>(value);
  } else {
    return TruncateToInt(value);
  }
}

// The span a float converter takes its steps from.
float ConverterStepSpan(const TRange<float>& displayRange) {
  double span = displayRange.Min() < 0.0f && displayRange.Max() > 0.0f
                    ? static_cast<double>(displayRange.Max())
                    : static_cast<double>(displayRange.Max()) - static_cast<double>(displayRange.Min());
  if (span > 0.5) {
    span = std::trunc(span + 0.5);
  }
  return static_cast<float>(span);
}

template <class T>
double ConverterSpan(const TRange<T>& range) {
  return static_cast<double>(range.Max()) - static_cast<double>(range.Min());
}

}  // namespace

template <class T>
TValueConverter<T>::TValueConverter(const TRange<T>& displayRange, const TString& unit, const TString& prefix,
                                    const TString& displayFormat, const TString& parseFormat)
    : mDisplayRange(displayRange),
      mUnit(unit),
      mPrefix(prefix),
      mDisplayFormat(displayFormat),
      mParseFormat(parseFormat) {
  if constexpr (std::is_same_v<T, float>) {
    const double span = ConverterStepSpan(displayRange);
    mSmallStep = static_cast<float>(span / 100.0);
    mLargeStep = static_cast<float>(span / 10.0);
  } else {
    mSmallStep = 1;
    mLargeStep = 10;
  }
}

template <class T>
TValueConverter<T>::~TValueConverter() = default;

template <class T>
T TValueConverter<T>::ScaledStep(T step, T value, const TRange<T>& range) const {
  const double displaySpan = ConverterSpan(mDisplayRange);
  if (displaySpan == 0.0) {
    return T(0);
  }
  const double valueSpan = ConverterSpan(range);
  const double s = static_cast<double>(step);
  if (mLogarithmicSteps == 0) {
    return displaySpan == valueSpan ? step : ConverterResultFromDouble<T>(s * valueSpan / displaySpan);
  }
  const double c = (static_cast<double>(value) - static_cast<double>(range.Min())) / valueSpan;
  const double d = c > 0.0 ? (std::pow(10.0, std::log10(100.0) * c) - 1.0) / 99.0 : 0.0;
  double result = s * d;
  if (result < s * 0.001) {
    result = s * 0.001;
  }
  return ConverterResultFromDouble<T>(result);
}

template <class T>
T TValueConverter<T>::StepUp(T value, const TRange<T>& range) const {
  return ScaledStep(mSmallStep, value, range);
}

template <class T>
T TValueConverter<T>::StepDown(T value, const TRange<T>& range) const {
  return StepUp(value, range);
}

template <class T>
T TValueConverter<T>::LargeStepUp(T value, const TRange<T>& range) const {
  return ScaledStep(mLargeStep, value, range);
}

template <class T>
T TValueConverter<T>::LargeStepDown(T value, const TRange<T>& range) const {
  return LargeStepUp(value, range);
}

template <class T>
TString TValueConverter<T>::UnitSuffix(double shown) const {
  if (mUnit.IsEmpty()) {
    return TString();
  }
  if (mSingularUnitForOne && shown == 1.0) {
    return TString(u" ") + mUnit.SubString(0, mUnit.Length() - 1);
  }
  return TString(u" ") + mUnit;
}

template <class T>
TString TValueConverter<T>::FormatDisplayNumber(T shown) const {
  if constexpr (std::is_same_v<T, float>) {
    return FloatToString(shown, mDisplayFormat);
  } else {
    return IntToString(shown, mDisplayFormat);
  }
}

template <class T>
TString TValueConverter<T>::ValueToString(T value, const TRange<T>& range) const {
  const T shown = ToDisplayValue(value, range);
  return mPrefix + FormatDisplayNumber(shown) + UnitSuffix(static_cast<double>(shown));
}

template <class T>
bool TValueConverter<T>::StringToValue(T& value, const TString& text, const TRange<T>& range) const {
  TString rest = text;
  rest.RemoveFirstNoCase(mPrefix);
  T number{};
  bool read = false;
  if constexpr (std::is_same_v<T, float>) {
    read = StringToFloat(number, rest, mParseFormat);
  } else {
    read = StringToInt(number, rest, mParseFormat);
  }
  if (!read) {
    return false;
  }
  value = FromDisplayValue(number, range);
  return true;
}

template <class T>
T TValueConverter<T>::PositionToValue(float position, int positionCount, const TRange<T>& range) const {
  // An empty scale has no positions to tell apart: every position is the range's minimum.
  if (positionCount <= 0) {
    return range.Min();
  }
  const double n = positionCount;
  double p = position;
  p = p > n ? n : (p > 0.0 ? p : 0.0);
  const double minimum = range.Min();
  const double maximum = range.Max();
  double result = minimum + ConverterSpan(range) * p / n;
  result = result > maximum ? maximum : (result > minimum ? result : minimum);
  return ConverterResultFromDouble<T>(result);
}

template <class T>
float TValueConverter<T>::ValueToPosition(T value, const TRange<T>& range, int positionCount) const {
  const double valueSpan = ConverterSpan(range);
  if (valueSpan == 0.0) {
    return 0.0f;
  }
  const double n = positionCount;
  const double p = (static_cast<double>(value) - static_cast<double>(range.Min())) * n / valueSpan;
  // Written so that a NaN value lands on 0 and the position never leaves the scale.
  return static_cast<float>(p > n ? n : (p > 0.0 ? p : 0.0));
}

template <class T>
T TValueConverter<T>::PositionDeltaToValue(int delta, int positionCount, const TRange<T>& range) const {
  if (delta == 0 || positionCount == 0) {
    return T(0);
  }
  return ConverterResultFromDouble<T>(ConverterSpan(range) *
                                      (static_cast<double>(delta) / static_cast<double>(positionCount)));
}

template <class T>
T TValueConverter<T>::PositionDeltaToValue(int delta, T /*value*/, int positionCount,
                                           const TRange<T>& range) const {
  return PositionDeltaToValue(delta, positionCount, range);
}

template <class T>
T TValueConverter<T>::ToDisplayValue(T value, const TRange<T>& range) const {
  if (range == mDisplayRange) {
    return value;
  }
  const double valueSpan = ConverterSpan(range);
  if (valueSpan == 0.0) {
    return mDisplayRange.Min();
  }
  return ConverterResultFromDouble<T>(static_cast<double>(mDisplayRange.Min()) +
                                      (ConverterSpan(mDisplayRange) / valueSpan) *
                                          (static_cast<double>(value) - static_cast<double>(range.Min())));
}

template <class T>
T TValueConverter<T>::FromDisplayValue(T displayValue, const TRange<T>& range) const {
  if (range == mDisplayRange) {
    return displayValue;
  }
  const double displaySpan = ConverterSpan(mDisplayRange);
  // An empty display range shows every value as its one number: it reads back as the minimum.
  if (displaySpan == 0.0) {
    return range.Min();
  }
  return ConverterResultFromDouble<T>(
      static_cast<double>(range.Min()) +
      (ConverterSpan(range) / displaySpan) *
          (static_cast<double>(displayValue) - static_cast<double>(mDisplayRange.Min())));
}

template class TValueConverter<float>;
template class TValueConverter<int>;
