// A sample effect chain's members that read the generator and instrument holding it: its preset
// load and save (which select it and its instrument for their duration), the notices of its
// device list's changes to the generator's other chains and to the instrument's macros, its place
// among the generator's chains, and the lookups of its generator and index. They are defined here,
// above the generator and the instrument, so that the chain's own source includes neither.

#include "base/files/Path.h"
#include "model/hooks/DocumentFilesHook.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/SongContext.h"

namespace {

constexpr int kSampleChainMappingType = TInstrumentParameterMapping::kTargetChainSampleDsp;

// The song's selected instrument and the generator's selected chain are this chain's for the
// scope's lifetime.
class TSelectedSampleChainScope {
public:
  TSelectedSampleChainScope(TSongContext& song, TInstrumentSampleGenerator& generator, int instrument, int chain)
      : mSong(song),
        mGenerator(generator),
        mInstrument(song.SelectedInstrumentIndex()),
        mChain(generator.GetSelectedDeviceChainIndex()) {
    mGenerator.SelectDeviceChain(chain);
    mSong.SetSelectedInstrumentIndex(instrument);
  }
  ~TSelectedSampleChainScope() {
    mSong.SetSelectedInstrumentIndex(mInstrument);
    mGenerator.SelectDeviceChain(mChain);
  }
  TSelectedSampleChainScope(const TSelectedSampleChainScope&) = delete;
  TSelectedSampleChainScope& operator=(const TSelectedSampleChainScope&) = delete;

private:
  TSongContext& mSong;
  TInstrumentSampleGenerator& mGenerator;
  int mInstrument;
  int mChain;
};

}  // namespace

bool TSampleFilterDeviceChain::LoadPreset(const TString& path) {
  TSongContext* song = Song();
  TInstrumentSampleGenerator* generator = GetOwningSampleGenerator(this);
  const TKorvaneInstrument* instrument = generator ? generator->GetInstrument() : nullptr;
  if (!song || !instrument) {
    return false;
  }
  const TSelectedSampleChainScope selected(*song, *generator, instrument->InstrumentIndex(),
                                           generator->IndexOfDeviceChain(this));
  return LoadFileThroughHandler(ExtractDirectory(path), ExtractFileName(path), TFileHandlerHook::kFileKindEffectChain,
                                0, false, false);
}

bool TSampleFilterDeviceChain::SavePreset(const TString& path) {
  TSongContext* song = Song();
  TInstrumentSampleGenerator* generator = GetOwningSampleGenerator(this);
  const TKorvaneInstrument* instrument = generator ? generator->GetInstrument() : nullptr;
  if (!song || !instrument) {
    return false;
  }
  const TSelectedSampleChainScope selected(*song, *generator, instrument->InstrumentIndex(),
                                           generator->IndexOfDeviceChain(this));
  return SaveDeviceChainFileThroughHook(*this, path);
}

template <class TTell>
void TSampleFilterDeviceChain::TellOtherChains(TTell tell) const {
  const TInstrumentSampleGenerator* generator = GetOwningSampleGenerator(this);
  for (int c = 0; generator && c < generator->GetDeviceChainCount(); ++c) {
    TSampleFilterDeviceChain* other = generator->DeviceChains().At(c);
    if (other != this) {
      tell(*other);
    }
  }
}

void TSampleFilterDeviceChain::MoveMacroMappings(const TRange<int>& range, int delta) const {
  const TInstrumentSampleGenerator* generator = GetOwningSampleGenerator(this);
  if (TKorvaneInstrument* instrument = generator ? generator->GetInstrument() : nullptr) {
    instrument->GlobalProperties().ShiftFxChainDeviceMappings(GetSampleFxChainIndex(this), range, delta);
  }
}

void TSampleFilterDeviceChain::OnDeviceInserted(TFilterDevice* device, int index) {
  const int chain = GetSampleFxChainIndex(this);
  const int last = DeviceCount() - 1;
  if (chain < 0 || index == last) {
    return;
  }
  const TRange<int> moved(index, last);
  TellOtherChains([&](TSampleFilterDeviceChain& other) { other.BroadcastChainDevicesShifted(chain, moved, 1); });
  MoveMacroMappings(moved, 1);
}

void TSampleFilterDeviceChain::OnWillRemoveDevice(TFilterDevice* device, int index) {
  const int chain = GetSampleFxChainIndex(this);
  if (chain < 0) {
    return;
  }
  TellOtherChains([&](TSampleFilterDeviceChain& other) { other.BroadcastChainDeviceRemoved(chain, index); });
  const TInstrumentSampleGenerator* generator = GetOwningSampleGenerator(this);
  if (TKorvaneInstrument* instrument = generator->GetInstrument()) {
    instrument->GlobalProperties().RemoveDeviceMappings(kSampleChainMappingType, chain, index);
  }
}

void TSampleFilterDeviceChain::OnDeviceRemoved(TFilterDevice* device, int index) {
  const int chain = GetSampleFxChainIndex(this);
  if (chain < 0) {
    return;
  }
  // In the indices before the removal; also when the last device went.
  const TRange<int> moved(index, DeviceCount());
  TellOtherChains([&](TSampleFilterDeviceChain& other) { other.BroadcastChainDevicesShifted(chain, moved, -1); });
  MoveMacroMappings(moved, -1);
}

void TSampleFilterDeviceChain::OnDevicesSwapped(TFilterDevice* first, TFilterDevice* second) {
  const int chain = GetSampleFxChainIndex(this);
  if (chain < 0) {
    return;
  }
  const int a = IndexOfDevice(first);
  const int b = IndexOfDevice(second);
  TellOtherChains([&](TSampleFilterDeviceChain& other) { other.BroadcastChainDevicesSwapped(chain, a, b); });
  const TInstrumentSampleGenerator* generator = GetOwningSampleGenerator(this);
  if (TKorvaneInstrument* instrument = generator->GetInstrument()) {
    instrument->GlobalProperties().SwapDeviceMappings(kSampleChainMappingType, chain, a, b);
  }
}

int TSampleFilterDeviceChain::PlaceChainCount() const {
  const TInstrumentSampleGenerator* generator = GetOwningSampleGenerator(this);
  return generator ? generator->DeviceChains().Count() : 0;
}

TFilterDeviceContainer* TSampleFilterDeviceChain::PlaceChainAt(int index) const {
  const TInstrumentSampleGenerator* generator = GetOwningSampleGenerator(this);
  return generator && index >= 0 && index < generator->DeviceChains().Count() ? generator->DeviceChains().At(index)
                                                                              : nullptr;
}

TObservable* TSampleFilterDeviceChain::PlaceListObservable() const {
  TInstrumentSampleGenerator* generator = GetOwningSampleGenerator(this);
  return generator ? &generator->DeviceChains().GetAddedRemovedOrSwappedObservable() : nullptr;
}

TObservable* TSampleFilterDeviceChain::PlaceNamesObservable() const {
  TInstrumentSampleGenerator* generator = GetOwningSampleGenerator(this);
  return generator ? &generator->DeviceChainNameChangedObservable() : nullptr;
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
