#pragma once

// TSampleFilterDeviceChain: an effect chain of an instrument's sample generator.

#include "document/ObservableValue.h"
#include "model/devices/FilterDeviceContainer.h"

class TSampleFilterDeviceChain : public TFilterDeviceContainer {
public:
  TSampleFilterDeviceChain() { InitTypeName(); }

  // Still as a new chain makes it: no device besides the mixer.
  bool IsDefault() const { return IsEmpty(); }

  // The zero-based output pair the chain plays to directly; -1 for none.
  TObservableBaseType<int> mRoutingIndex{-1};
};
