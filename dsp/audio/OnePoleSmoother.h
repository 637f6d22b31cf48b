#pragma once

// TOnePoleSmoother: a value with a one-pole smoothed state and three coefficients, set from a
// rate in Hz and a time in milliseconds. The first coefficient follows over the time, the
// second over ten times it; the third is set on its own for a user that smooths a third
// quantity. Until they are set the coefficients stand for 1 ms at 44.1 kHz.
//
// Any thread that owns the object; no allocation.

class TOnePoleSmoother {
public:
  TOnePoleSmoother();
  explicit TOnePoleSmoother(double value);

  // Stores into both the value and the smoothed state.
  void SetValue(double value);
  void SetCoefficients(double rate, double milliseconds);
  void SetThirdCoefficient(double rate, double milliseconds);

  double Value() const { return mValue; }
  double State() const { return mState; }
  double Coefficient() const { return mCoefficient; }
  double SlowCoefficient() const { return mSlowCoefficient; }
  double ThirdCoefficient() const { return mThirdCoefficient; }

private:
  double mValue = 0.0;
  double mState = 0.0;
  double mCoefficient;
  double mSlowCoefficient;
  double mThirdCoefficient;
};
