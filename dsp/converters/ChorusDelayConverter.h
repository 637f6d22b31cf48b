#pragma once

// TChorusDelayConverter: the delay time of the chorus and flanger devices (and other
// millisecond controls that share its curve). The parameter value s (0 .. 1) is shown as
// min + (max − min) · s² of the display range, two decimals and the unit "ms", so the fine
// short delays get most of a control's travel. A typed time reads back through the square
// root; times at or below the display minimum give the range's minimum, and times above the
// display maximum are not limited (4000 over 0 .. 1000 gives 2): the parameter clamps.

#include "dsp/converters/ValueConverter.h"

class TChorusDelayConverter : public TValueConverter<float> {
public:
  explicit TChorusDelayConverter(const TRange<float>& displayRange);

  TString ValueToString(float value, const TRange<float>& range) const override;
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;
};

// The names it also goes by, so that a search under either finds it.
using TChorus2DelayConverter = TChorusDelayConverter;
using TFlanger2DelayConverter = TChorusDelayConverter;
