#pragma once

// The names of the oversampling factors, as devices save and show them: "1x", "2x", "4x", "8x".

#include "document/ObservableEnum.h"
#include "dsp/fir/Oversampler.h"

template <>
struct TEnumValueNames<TOversampler::TFactor> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"1x", "2x", "4x", "8x"};
    return kNames;
  }
};
