// The macros' mapping targets as the instrument around them holds them: where a mapping's stored
// position leads (the instrument's modulation sets, sample chains and phrases), how a parameter's
// position is stored and named, and a macro's notice of a removed mapping, which clears the
// target's mapped flag when no other mapping of the instrument's macros reaches it. They are
// defined apart from the mappings and macros, so that neither includes the instrument, its
// global properties or the chains that hold them.

#include "document/DocumentList.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/modulation/SampleModulationSet.h"
#include "model/phrase/InstrumentPhrase.h"

namespace {

// The parameter's name as its target list shows it.
TString MappedParameterName(TFilterDeviceParameter& parameter) { return parameter.DisplayName().Value(); }

}  // namespace

// Looks the chain up from the stored type and index on every call, so the result follows the
// indices that the macro's upkeep operations rewrite. Phrase targets give null here, as does a
// mapping outside an instrument; GetTargetPhrase resolves the former.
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
  // The type must be tested because mDestChainIndex is shared by all target types: 2 may mean the
  // third phrase or the third sample chain.
  if (!instrument || mDestChainType.EnumValue() != kTargetChainPhraseScript) {
    return nullptr;
  }
  return instrument->PhraseGenerator().Phrases().At(mDestChainIndex.Value());
}

void TInstrumentParameterMapping::SetTarget(TFilterDeviceParameter* parameter) {
  // Reset first and written again only after an owner is found. A null parameter, one outside a
  // device, or a device with no known owner therefore leaves -1, while the other stored fields
  // keep their former values.
  mDestParameterIndex = -1;
  TFilterDevice* device = parameter ? TFilterDeviceParameter::GetOwningFilterDevice(parameter) : nullptr;
  if (!device) {
    return;
  }
  const int parameterIndex = parameter->IndexInDevice();
  TFilterDeviceContainer* container = TFilterDevice::GetOwningDeviceContainer(device);
  int chainIndex = -1;
  // A null container passes through both casts as null, so a device without one goes on to the
  // phrase search below.
  if (auto* set = dynamic_cast<TSampleModulationSet*>(static_cast<TDocumentNode*>(container))) {
    mDestChainType.SetEnumValue(kTargetChainModulationSet);
    const auto* sets = dynamic_cast<const TDocumentListBase*>(set->Parent());
    // The set's index is its place in the list that is its parent; -1 stands for a parent that is
    // no list.
    chainIndex = sets ? sets->IndexOf(set) : -1;
  } else if (auto* chain = dynamic_cast<TSampleFilterDeviceChain*>(container)) {
    mDestChainType.SetEnumValue(kTargetChainSampleDsp);
    chainIndex = GetSampleFxChainIndex(chain);
  } else {
    // Climbs the parents from the device until a phrase turns up. A phrase target has no position
    // in a container to store, so the device index is 0, and the early return keeps the path clear
    // of the container calls below, where container may be null.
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
  // One of the two casts has succeeded on this path, so container is not null.
  mDestDeviceIndex = container->IndexOfDevice(device);
  mDestParameterIndex = parameterIndex;
}

// Joins owner, device and parameter with colons. For a set named Lead, the long form begins with
// "Modulation Lead: " and the short form with "Mod. Lead: ", followed by the device's title and
// the parameter's name. A phrase target has no device part. An unresolved target gives an empty
// text.
TString TInstrumentParameterMapping::TargetName(bool shortForm) const {
  TFilterDeviceParameter* parameter = GetTargetParameter();
  if (!parameter) {
    return TString();
  }
  TFilterDeviceContainer* chain = GetTargetChain();
  const TFilterDevice* device = GetTargetDevice();
  // The parameter was found but belongs to no chain, which leaves a phrase as its owner.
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

// Runs twice for one removal. The notice before the change does the work, while the mapping is
// still in the list and its target can be looked up; the notice after it only tells the listeners,
// who then see the shortened list.
void TInstrumentMacroParameter::OnMappingRemoved(TObservable* sender, int code) {
  if (code == TObservable::kDidChange) {
    mMappingsChanged.Notify(TObservable::kDidChange);
    return;
  }
  if (code != TObservable::kWillChange) {
    return;
  }
  const auto* event = dynamic_cast<TDocumentListElementEvent*>(sender);
  auto* mapping = event ? dynamic_cast<TInstrumentParameterMapping*>(event->Node()) : nullptr;
  if (!mapping) {
    return;
  }
  // Done before the target is looked up, so the notifiers come off even when the mapping leads
  // nowhere.
  DetachShapeNotifiers(*mapping);
  TFilterDeviceParameter* target = mapping->GetTargetParameter();
  const TKorvaneInstrument* instrument = GetInstrument();
  const int mappingCount =
      instrument ? instrument->GlobalProperties().CountMappingsTo(target) : CountMappingsTo(target);
  // The mapping being removed is still in the list and counts itself, so 1 means it is the last.
  // If two macros reach the same parameter, the first removal counts 2 and leaves the flag set;
  // the second counts 1 and clears it.
  if (target && mappingCount == 1) {
    target->SetMacroMapping(false, -1);
  }
}
