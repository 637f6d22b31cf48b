// A sample effect chain's members that read the generator and instrument holding it: the
// selection of it and its instrument for a preset's load and save, the instrument's macro
// mappings that follow its devices, its place
// among the generator's chains, and the lookups of its generator and index. They are defined here,
// above the generator and the instrument, so that the chain's own source includes neither.

#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/SongContext.h"

namespace {

constexpr int kSampleChainMappingType = TInstrumentParameterMapping::kTargetChainSampleDsp;

// The generator's selected effects chain.
using TSelectedChainScope = TSelectionScope<TInstrumentSampleGenerator,
                                            &TInstrumentSampleGenerator::GetSelectedDeviceChainIndex,
                                            &TInstrumentSampleGenerator::SelectDeviceChain>;

}  // namespace

bool TSampleFilterDeviceChain::WithPlaceSelected(const std::function<bool()>& step) {
  TSongContext* song = Song();
  TInstrumentSampleGenerator* generator = GetOwningSampleGenerator(this);
  const TKorvaneInstrument* instrument = generator ? generator->GetInstrument() : nullptr;
  if (!song || !instrument) {
    return false;
  }
  const TSelectedChainScope chainSelected(*generator, generator->IndexOfDeviceChain(this));
  const TSongInstrumentSelectionScope instrumentSelected(*song, instrument->InstrumentIndex());
  return step();
}

void TSampleFilterDeviceChain::OnPlaceDevicesShifted(int place, const TRange<int>& moved, int delta) {
  const TInstrumentSampleGenerator* generator = GetOwningSampleGenerator(this);
  if (TKorvaneInstrument* instrument = generator ? generator->GetInstrument() : nullptr) {
    instrument->GlobalProperties().ShiftFxChainDeviceMappings(place, moved, delta);
  }
}

void TSampleFilterDeviceChain::OnPlaceDeviceWillBeRemoved(int place, int index) {
  const TInstrumentSampleGenerator* generator = GetOwningSampleGenerator(this);
  if (TKorvaneInstrument* instrument = generator->GetInstrument()) {
    instrument->GlobalProperties().RemoveDeviceMappings(kSampleChainMappingType, place, index);
  }
}

void TSampleFilterDeviceChain::OnPlaceDevicesSwapped(int place, int first, int second) {
  const TInstrumentSampleGenerator* generator = GetOwningSampleGenerator(this);
  if (TKorvaneInstrument* instrument = generator->GetInstrument()) {
    instrument->GlobalProperties().SwapDeviceMappings(kSampleChainMappingType, place, first, second);
  }
}

TEffectDeviceChain::TPlaceList TSampleFilterDeviceChain::PlaceList() const {
  TInstrumentSampleGenerator* generator = GetOwningSampleGenerator(this);
  if (!generator) {
    return {};
  }
  return {.mpList = &generator->DeviceChains(), .mpEntry = this,
          .mpNamesChanged = &generator->DeviceChainNameChangedObservable()};
}

TFilterDeviceContainer* TSampleFilterDeviceChain::PlaceChainAt(int index) const {
  const TInstrumentSampleGenerator* generator = GetOwningSampleGenerator(this);
  return generator ? generator->DeviceChains().At(index) : nullptr;
}

TInstrumentSampleGenerator* GetOwningSampleGenerator(const TDocumentNode* node) {
  TDocumentNode* parent = node ? node->Parent() : nullptr;
  while (parent && parent->IsDocumentList()) {
    parent = parent->Parent();
  }
  return dynamic_cast<TInstrumentSampleGenerator*>(parent);
}

int GetSampleFxChainIndex(const TSampleFilterDeviceChain* chain) {
  const TInstrumentSampleGenerator* generator = GetOwningSampleGenerator(chain);
  return generator ? generator->DeviceChains().IndexOf(chain) : -1;
}
