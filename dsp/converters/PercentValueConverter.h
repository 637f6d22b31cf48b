#pragma once

// The plain percentage converter of filter parameters: the base converter over a display range
// (0 .. 100 as a rule) with the unit "%" and the shared default formats "%.3f" and "%g".

#include "dsp/converters/ValueConverter.h"

#include "base/core/Ptr.h"

TPtr<TValueConverter<float>> CreatePercentValueConverter(
    const TRange<float>& displayRange = TRange<float>(0.0f, 100.0f));
