#pragma once

// TInstrumentParameterMapping: one target of an instrument macro. The target is named by its
// position, (chain type, chain index, device index, parameter index), so that it survives
// saving, and the macro's range is shaped onto it with a minimum, a maximum and a scaling
// curve (mMin above mMax inverts the mapping). The position is resolved anew on every call:
// one that reaches nothing (its chain, device or parameter is gone, or a document stored it)
// drives nothing and has empty names.
//
// GUI thread.

#include "document/DocumentNode.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/AudioTypes.h"

class TFilterDevice;
class TFilterDeviceContainer;
class TFilterDeviceParameter;
class TInstrumentPhrase;
class TKorvaneInstrument;

class TInstrumentParameterMapping : public TDocumentNode {
public:
  enum TTargetChain : int {
    kTargetChainModulationSet = 0,
    kTargetChainSampleDsp = 1,
    kTargetChainPhraseScript = 2,
  };

  TInstrumentParameterMapping();

  // The instrument above the mapping's macro; null outside one.
  TKorvaneInstrument* GetInstrument() const;
  // The members that read the instrument's chains and phrases (the target chain and phrase, the
  // stored position, the names) are defined in InstrumentMappingTargets.cpp, above the
  // instrument, so that the mapping's own source does not include it.
  // The modulation set or effect chain of the position (chain types 0 and 1).
  TFilterDeviceContainer* GetTargetChain() const;
  // The phrase of the position (chain type 2).
  TInstrumentPhrase* GetTargetPhrase() const;
  // The chain's device at the device index, or the phrase's script device.
  TFilterDevice* GetTargetDevice() const;
  TFilterDeviceParameter* GetTargetParameter() const;
  // Stores the position of the parameter; a parameter outside every chain and phrase leaves
  // only the parameter index cleared.
  void SetTarget(TFilterDeviceParameter* parameter);
  // Empty while the position reaches no parameter.
  TString GetDisplayName() const;
  TString GetShortDisplayName() const;

  // Maps the macro's normalised value (0 .. 1) to the target's normalised value, clamped.
  float MapNormalizedValue(float macroNormalized) const;

  TObservableEnum<TTargetChain> mDestChainType{kTargetChainModulationSet};
  TObservableBaseType<int> mDestChainIndex{-1};
  TObservableBaseType<int> mDestDeviceIndex{-1};
  TObservableBaseType<int> mDestParameterIndex{-1};
  TObservableBaseType<float> mMin{0.0f};
  TObservableBaseType<float> mMax{1.0f};
  TObservableEnum<TAudioTypes::TSignalScaling> mScaling{TAudioTypes::kSignalScalingLinear};

private:
  // "<chain kind> <chain name>: <device>: <parameter>" in the long or the short form.
  TString TargetName(bool shortForm) const;
};

template <>
struct TEnumValueNames<TInstrumentParameterMapping::TTargetChain> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"ModulationSet", "SampleDSP", "PhraseScript"};
    return kNames;
  }
};
