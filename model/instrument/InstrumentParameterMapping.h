#pragma once

// TInstrumentParameterMapping: one mapping of an instrument macro onto a device parameter,
// stored as a position: the kind of chain (0 a modulation set, 1 a sample effect chain, 2 a
// phrase's script device), the chain's index, the device's index in it and the parameter's
// index in the device. Structural edits of chains and devices rewrite these numbers. This
// form holds the position.

#include "document/DocumentNode.h"
#include "document/ObservableValue.h"

class TInstrumentParameterMapping : public TDocumentNode {
public:
  static constexpr int kChainTypeModulationSet = 0;
  static constexpr int kChainTypeSampleDeviceChain = 1;
  static constexpr int kChainTypePhrase = 2;

  TInstrumentParameterMapping();
  ~TInstrumentParameterMapping() override;

  TObservableBaseType<int> mDestChainType{kChainTypeModulationSet};
  TObservableBaseType<int> mDestChainIndex{-1};
  TObservableBaseType<int> mDestDeviceIndex{-1};
  TObservableBaseType<int> mDestParameterIndex{-1};
};
