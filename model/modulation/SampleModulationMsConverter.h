#pragma once

// TSampleModulationMsConverter: shows a modulation time in milliseconds or seconds ("5.0 ms",
// "120 ms", "1.500 s", "12.00 s") along the cubic curve of the exponential converter. A typed
// number takes the unit it ends with ("ms", else "s", case ignored), else the unit the
// converter showed last: "2" after a seconds text means two seconds. Since a device's time
// parameters share one converter, that last unit is whichever of them was shown last.

#include "model/modulation/ExponentialValueConverter.h"

#include <atomic>

class TSampleModulationMsConverter : public TExponentialValueConverter<float> {
public:
  explicit TSampleModulationMsConverter(const TRange<float>& displayRange);

  TString ValueToString(float value, const TRange<float>& range) const override;
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;

  bool ShowedSeconds() const { return mShowedSeconds.load(std::memory_order_relaxed); }

private:
  mutable std::atomic<bool> mShowedSeconds{false};
};
