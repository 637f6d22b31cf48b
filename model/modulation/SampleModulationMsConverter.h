#pragma once

// TSampleModulationMsConverter: shows a modulation time in milliseconds or seconds ("5.0 ms",
// "120 ms", "1.500 s", "12.00 s") along the cubic curve of the exponential converter. A typed
// number takes the unit it ends with ("ms", else "s", case ignored), else the unit the
// converter showed last: "2" after a seconds text means two seconds. Since a device's time
// parameters share one converter, that last unit is whichever of them was shown last.

#include "model/modulation/ExponentialValueConverter.h"

#include <atomic>

// What every time converter of the modulation devices shares: the text of a time in
// milliseconds ("9.5 ms", "120 ms", "1.500 s", "12.00 s", seconds from 1000 ms on) with
// whether it came out in seconds, and the milliseconds of a typed text (a trailing "ms" or "s"
// in any case, else seconds when `bareNumbersInSeconds`), false without a number.
TString ModulationTimeText(float milliseconds, bool& inSeconds);
bool ParseModulationTimeText(float& milliseconds, const TString& text, const TString& parseFormat,
                             bool bareNumbersInSeconds);

class TSampleModulationMsConverter : public TExponentialValueConverter<float> {
public:
  explicit TSampleModulationMsConverter(const TRange<float>& displayRange);

  TString ValueToString(float value, const TRange<float>& range) const override;
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;

  bool ShowedSeconds() const { return mShowedSeconds.load(std::memory_order_relaxed); }

private:
  mutable std::atomic<bool> mShowedSeconds{false};
};
