#pragma once

// TValueConverter<T> (T = float or int): turns a parameter value into the text a control shows
// and back, maps it onto a control's scale of positions and gives the sizes of one small and
// one large step.
//
// The converter never stores the value: every call passes the value and the value's own range
// (the parameter's minimum and maximum). The converter holds a second range, the display range,
// and maps linearly between the two before it formats, so one parameter stored as 0..1 can be
// shown as 0..100 and one stored in Hz can be shown in kHz.
//
// A converter is built by the creator of a parameter or control, adjusted (steps, flags) before
// it is handed out and only read afterwards: it holds no lock and every operation is const.
// Controls use it on the GUI thread; the last release on another thread hands the deletion to
// the GUI role (TReferenceCountable). Display and parse formats are constants of the code that
// creates the converter, never texts taken from a document, preset, script or plug-in.
//
// All arithmetic runs in double precision and is stored back as T; int results are cut toward
// zero (saturating at the ends of the int range).

#include "base/core/ReferenceCountable.h"
#include "base/text/String.h"
#include "base/values/Range.h"

#include <cstdint>
#include <type_traits>

template <class T>
class TValueConverter : public TReferenceCountable {
  static_assert(std::is_same_v<T, float> || std::is_same_v<T, int>, "converters exist for float and int");

public:
  // Float converters take their steps from the display range: the span is the maximum when the
  // range straddles 0, else its length; a span above 0.5 is rounded to a whole number; the small
  // step is a hundredth of it and the large step a tenth. Int converters step by 1 and 10.
  TValueConverter(const TRange<T>& displayRange, const TString& unit, const TString& prefix,
                  const TString& displayFormat, const TString& parseFormat);
  ~TValueConverter() override;

  // The amount that one small (large) step adds to or takes from the value, as a positive
  // number; the caller adds or subtracts it. Down forwards to up unless a subclass differs.
  virtual T StepUp(T value, const TRange<T>& range) const;
  virtual T StepDown(T value, const TRange<T>& range) const;
  virtual T LargeStepUp(T value, const TRange<T>& range) const;
  virtual T LargeStepDown(T value, const TRange<T>& range) const;

  // Prefix, the shown number in the display format, then a blank and the unit (nothing when
  // the unit is empty).
  virtual TString ValueToString(T value, const TRange<T>& range) const;
  // The first occurrence of the prefix (any letter case) is cut out and the rest read with the
  // parse format; reading stops at the first character that does not fit, so a trailing unit is
  // ignored. False, with `value` untouched, when no number is read.
  virtual bool StringToValue(T& value, const TString& text, const TRange<T>& range) const;

  // A position on a scale of positionCount positions (a slider's track in pixels) and back.
  // Both clamp: positions to 0..positionCount, values to the range.
  virtual T PositionToValue(float position, int positionCount, const TRange<T>& range) const;
  virtual float ValueToPosition(T value, const TRange<T>& range, int positionCount) const;
  // A movement on the scale as a value difference, not clamped.
  virtual T PositionDeltaToValue(int delta, int positionCount, const TRange<T>& range) const;
  // The same movement starting at `value`: a converter whose positions are not linear in the
  // value moves along its own curve from there. Linear converters need not know the value.
  virtual T PositionDeltaToValue(int delta, T value, int positionCount, const TRange<T>& range) const;

  // The linear map between the value range and the display range (identity when both are equal).
  virtual T ToDisplayValue(T value, const TRange<T>& range) const;
  virtual T FromDisplayValue(T displayValue, const TRange<T>& range) const;

  // Float converters: replaces both steps.
  void SetSteps(T smallStep, T largeStep) requires std::is_same_v<T, float> {
    mSmallStep = smallStep;
    mLargeStep = largeStep;
  }

  const TRange<T>& DisplayRange() const { return mDisplayRange; }
  const TString& Unit() const { return mUnit; }
  const TString& Prefix() const { return mPrefix; }
  const TString& DisplayFormat() const { return mDisplayFormat; }
  const TString& ParseFormat() const { return mParseFormat; }

protected:
  // A blank and the unit, or nothing for an empty unit. With mSingularUnitForOne set, a shown
  // value of exactly 1 takes the unit without its last character ("seconds" → "second").
  TString UnitSuffix(double shown) const;
  // The number as the display format prints it (floats: NaN, INF and -INF for non-finite values).
  TString FormatDisplayNumber(T shown) const;

  TRange<T> mDisplayRange;
  TString mUnit;
  TString mPrefix;

public:
  bool mSingularUnitForOne = false;
  // In value units for a value range equal to the display range.
  T mSmallStep;
  T mLargeStep;
  // Non-zero: steps grow with the value's position in its range, from a thousandth of the step
  // at the bottom to the whole step at the top, along (100^c − 1) / 99.
  int32_t mLogarithmicSteps = 0;

protected:
  TString mDisplayFormat;
  TString mParseFormat;

private:
  T ScaledStep(T step, T value, const TRange<T>& range) const;
};

extern template class TValueConverter<float>;
extern template class TValueConverter<int>;
