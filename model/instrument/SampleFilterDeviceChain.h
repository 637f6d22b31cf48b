#pragma once

// TSampleFilterDeviceChain: an effect chain of an instrument's sample generator; the samples
// that select it by index play through it. The generator names and keeps the chains; the
// chain's own name and output routing are members of it.

#include "document/ObservableValue.h"
#include "model/devices/FilterDeviceContainer.h"

class TInstrumentSampleGenerator;

class TSampleFilterDeviceChain : public TFilterDeviceContainer {
public:
  TSampleFilterDeviceChain();
  ~TSampleFilterDeviceChain() override;

  // Still as a new chain makes it: no device besides the mixer.
  bool IsDefault() const { return IsEmpty(); }

  TObservableBaseType<TString> mName;
  // The zero-based output pair the chain plays to directly; -1 for none.
  TObservableBaseType<int> mRoutingIndex{-1};
};

// The sample generator above a node (its first ancestor that is no list), or null.
TInstrumentSampleGenerator* GetOwningSampleGenerator(const TDocumentNode* node);
// The chain's index in its generator's chain list; -1 without one.
int GetSampleFxChainIndex(const TSampleFilterDeviceChain* chain);
