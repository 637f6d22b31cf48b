#pragma once

// When a recording starts and stops, stored by name ("None", "Pattern"): the record manager
// applies it and the preferences keep the default, which is why it sits below both.

#include "document/ObservableEnum.h"

struct TRecordQuantization {
  // At once, or synchronised with the pattern.
  enum TQuantizationMode : int {
    kQuantizationModeNone = 0,
    kQuantizationModePattern = 1,
  };
};

template <>
struct TEnumValueNames<TRecordQuantization::TQuantizationMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"None", "Pattern"};
    return kNames;
  }
};
