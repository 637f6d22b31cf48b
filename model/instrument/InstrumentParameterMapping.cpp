#include "model/instrument/InstrumentParameterMapping.h"

#include "document/NamingRules.h"
#include "dsp/converters/ScalingCurves.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/modulation/SampleModulationSet.h"

#include <algorithm>

namespace {

TString ParameterMappingElement(const char16_t* memberName) { return MemberNameToElementName(TString(memberName)); }

// The parameter's name as its target list shows it.
TString MappedParameterName(TFilterDeviceParameter& parameter) { return parameter.DisplayName().Value(); }

}  // namespace

TInstrumentParameterMapping::TInstrumentParameterMapping() {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddObservableMember(mDestChainType, ParameterMappingElement(u"mDestChainType"), kSavedAndUndone);
  AddObservableMember(mDestChainIndex, ParameterMappingElement(u"mDestChainIndex"), kSavedAndUndone);
  AddObservableMember(mDestDeviceIndex, ParameterMappingElement(u"mDestDeviceIndex"), kSavedAndUndone);
  AddObservableMember(mDestParameterIndex, ParameterMappingElement(u"mDestParameterIndex"), kSavedAndUndone);
  AddObservableMember(mMin, ParameterMappingElement(u"mMin"), kSavedAndUndone);
  AddObservableMember(mMax, ParameterMappingElement(u"mMax"), kSavedAndUndone);
  AddObservableMember(mScaling, ParameterMappingElement(u"mScaling"), kSavedAndUndone);
  InitTypeName();
}

TInstrumentParameterMapping::~TInstrumentParameterMapping() = default;

TKorvaneInstrument* TInstrumentParameterMapping::GetInstrument() const { return FindOwningInstrument(this); }

TFilterDeviceContainer* TInstrumentParameterMapping::GetTargetChain() const {
  const TKorvaneInstrument* instrument = GetInstrument();
  if (!instrument) {
    return nullptr;
  }
  const int index = mDestChainIndex.Value();
  const TInstrumentSampleGenerator& samples = instrument->SampleGenerator();
  switch (mDestChainType.EnumValue()) {
    case kTargetChainModulationSet:
      return dynamic_cast<TFilterDeviceContainer*>(samples.ModulationSets().At(index));
    case kTargetChainSampleDsp:
      return samples.DeviceChains().At(index);
    default:
      return nullptr;
  }
}

TInstrumentPhrase* TInstrumentParameterMapping::GetTargetPhrase() const {
  const TKorvaneInstrument* instrument = GetInstrument();
  if (!instrument || mDestChainType.EnumValue() != kTargetChainPhraseScript) {
    return nullptr;
  }
  return instrument->PhraseGenerator().Phrases().At(mDestChainIndex.Value());
}

TFilterDevice* TInstrumentParameterMapping::GetTargetDevice() const {
  if (const TFilterDeviceContainer* chain = GetTargetChain()) {
    return chain->GetDevice(mDestDeviceIndex.Value());
  }
  // A phrase target names the phrase's script device, whatever the device index holds.
  if (TInstrumentPhrase* phrase = GetTargetPhrase()) {
    return &phrase->ScriptDevice();
  }
  return nullptr;
}

TFilterDeviceParameter* TInstrumentParameterMapping::GetTargetParameter() const {
  const TFilterDevice* device = GetTargetDevice();
  return device ? device->ParameterAt(mDestParameterIndex.Value()) : nullptr;
}

void TInstrumentParameterMapping::SetTarget(TFilterDeviceParameter* parameter) {
  mDestParameterIndex = -1;
  TFilterDevice* device = parameter ? TFilterDeviceParameter::GetOwningFilterDevice(parameter) : nullptr;
  if (!device) {
    return;
  }
  const int parameterIndex = parameter->IndexInDevice();
  TFilterDeviceContainer* container = TFilterDevice::GetOwningDeviceContainer(device);
  int chainIndex = -1;
  if (auto* set = dynamic_cast<TSampleModulationSet*>(static_cast<TDocumentNode*>(container))) {
    mDestChainType.SetEnumValue(kTargetChainModulationSet);
    const auto* sets = dynamic_cast<const TDocumentListBase*>(set->Parent());
    chainIndex = sets ? sets->IndexOf(set) : -1;
  } else if (auto* chain = dynamic_cast<TSampleFilterDeviceChain*>(container)) {
    mDestChainType.SetEnumValue(kTargetChainSampleDsp);
    chainIndex = GetSampleFxChainIndex(chain);
  } else {
    for (TDocumentNode* node = device->Parent(); node; node = node->Parent()) {
      if (auto* phrase = dynamic_cast<TInstrumentPhrase*>(node)) {
        const auto* phrases = dynamic_cast<const TDocumentListBase*>(phrase->Parent());
        mDestChainType.SetEnumValue(kTargetChainPhraseScript);
        mDestChainIndex = phrases ? phrases->IndexOf(phrase) : -1;
        mDestDeviceIndex = 0;
        mDestParameterIndex = parameterIndex;
        return;
      }
    }
    return;
  }
  mDestChainIndex = chainIndex;
  mDestDeviceIndex = container->IndexOfDevice(device);
  mDestParameterIndex = parameterIndex;
}

TString TInstrumentParameterMapping::TargetName(bool shortForm) const {
  TFilterDeviceParameter* parameter = GetTargetParameter();
  if (!parameter) {
    return TString();
  }
  TFilterDeviceContainer* chain = GetTargetChain();
  const TFilterDevice* device = GetTargetDevice();
  if (!chain) {
    const TInstrumentPhrase* phrase = GetTargetPhrase();
    if (!phrase) {
      return TString();
    }
    TString name = shortForm ? TString(u"Phr. ") + phrase->GetShortDisplayName() : phrase->GetDisplayName();
    name += TString(u": ");
    name += MappedParameterName(*parameter);
    return name;
  }
  TString name;
  if (auto* set = dynamic_cast<TSampleModulationSet*>(static_cast<TDocumentNode*>(chain))) {
    name = TString(shortForm ? u"Mod. " : u"Modulation ") + set->mName.Value();
  } else if (auto* fxChain = dynamic_cast<TSampleFilterDeviceChain*>(chain)) {
    name = TString(shortForm ? u"Smpl. " : u"Sample ") + fxChain->mName.Value();
  }
  name += TString(u": ");
  name += shortForm ? device->GetViewTitle() : device->GetDisplayName();
  name += TString(u": ");
  name += MappedParameterName(*parameter);
  return name;
}

TString TInstrumentParameterMapping::GetDisplayName() const { return TargetName(false); }

TString TInstrumentParameterMapping::GetShortDisplayName() const { return TargetName(true); }

float TInstrumentParameterMapping::MapNormalizedValue(float macroNormalized) const {
  const float shaped = ApplyScalingCurve(macroNormalized, mScaling.Value());
  const float minimum = mMin.Value();
  return std::clamp(minimum + shaped * (mMax.Value() - minimum), 0.0f, 1.0f);
}
