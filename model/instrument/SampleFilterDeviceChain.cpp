#include "model/instrument/SampleFilterDeviceChain.h"

#include "model/devices/AudioPluginDevice.h"

#include "base/files/Path.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/text/TextOrdering.h"
#include "base/threads/ThreadCommunicator.h"
#include "document/ClassNames.h"
#include "document/NamingRules.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/devices/DeviceDescription.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/PresetLibraries.h"
#include "model/devices/SampleMixerDevice.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/hooks/DocumentFilesHook.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/hooks/PlayerEngineHook.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/SongContext.h"

#include <algorithm>

namespace {

const TString& SampleChainDevicePath() {
  static const TString* const path = new TString(u"Audio/Effects");
  return *path;
}

constexpr int kSampleChainMappingType = TInstrumentParameterMapping::kTargetChainSampleDsp;

// Kinds that control the instrument itself or feed audio in: never inside an instrument.
bool IsRefusedSampleChainKind(const TString& kindName) {
  static const char16_t* const kRefused[] = {u"*Instr. MIDI Control", u"*Instr. MIDI-CC", u"*Instr. Automation",
                                             u"*Instr. Macros", u"#ReWire Input"};
  for (const char16_t* refused : kRefused) {
    if (kindName == TString(refused)) {
      return true;
    }
  }
  return false;
}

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

TSampleFilterDeviceChain::TSampleFilterDeviceChain() {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddObservableMember(mName, MemberNameToElementName(TString(u"mName")), kSavedAndUndone);
  AddObservableMember(mRoutingIndex, MemberNameToElementName(TString(u"mRoutingIndex")), kSavedAndUndone);
  InitTypeName();
  // A hosted plug-in's device is allowed whether or not a plug-in host registered plug-ins:
  // without one it loads uninstantiated and keeps its document, so an instrument made where
  // plug-ins were hosted loads whole (and saves back unchanged) where they are not.
  Devices().SetAllowedClasses(ChainDeviceClassNames(
      SampleChainDevicePath(), {StoredClassNameOf<TSampleMixerDevice>(), StoredClassNameOf<TAudioPluginDevice>()}));
  Devices().SetRefusesUnlistedTypes(true);
}

TSampleFilterDeviceChain::~TSampleFilterDeviceChain() = default;

TSongContext* TSampleFilterDeviceChain::Song() const { return OwningSongContext(*this); }

// ---- presets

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

// ---- accepted devices

bool TSampleFilterDeviceChain::IsMixerDeviceType(const TFilterDevice* device) const {
  return dynamic_cast<const TSampleMixerDevice*>(device) != nullptr;
}

bool TSampleFilterDeviceChain::AcceptsDevice(const TFilterDevice* device) const {
  return device && IsDeviceKindRegistered(*device, SampleChainDevicePath()) &&
         !IsRefusedSampleChainKind(device->DeviceName());
}

// ---- references to this chain's devices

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

// ---- combining and copying

void TSampleFilterDeviceChain::CombineIntoRodudi() {
  const TQueueFlushHold hold(kThreadRoleGui);
  SetManeuverName(ExpandProductPlaceholders(TString(u"Combine devicechain into Rodudi")), 0.0f);
  TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  const TPtr<TFilterDevice> rodudi =
      factory ? factory->CreateDevice(SampleChainDevicePath(), TString(u"Rodudi"), false) : TPtr<TFilterDevice>();
  if (!rodudi) {
    return;
  }
  InsertDevice(rodudi.Get(), DeviceCount(), true);
  SelectDevice(rodudi.Get());
}

void TSampleFilterDeviceChain::PrepareMovedCopy(TFilterDevice& copy) {
  for (int p = 0; p < copy.ParameterCount(); ++p) {
    TFilterDeviceParameter* parameter = copy.ParameterAt(p);
    while (parameter && parameter->GetMidiMapping()) {
      parameter->RemoveMidiMapping();
    }
  }
}

// ---- queries

TSampleMixerDevice* TSampleFilterDeviceChain::GetMixerDevice() const {
  return dynamic_cast<TSampleMixerDevice*>(GetDevice(0));
}

bool TSampleFilterDeviceChain::IsDefault() const {
  const TSampleMixerDevice* mixer = GetMixerDevice();
  return DeviceCount() == 1 && mixer && mRoutingIndex.Value() < 1 && mixer->Volume().mValue.Value() == 1.0f &&
         mixer->Panning().mValue.Value() == 0.5f && mixer->PostVolume().mValue.Value() == 1.0f &&
         mixer->PostPanning().mValue.Value() == 0.5f;
}

TStringDeque TSampleFilterDeviceChain::GetRoutingNames() const {
  TStringDeque names;
  const TSongContext* song = Song();
  if (!song || song->RoutesSampleChainsToTracks()) {
    names.push_back(ExpandProductPlaceholders(TString(u"Current Track")));
    for (int t = 0; song && t < song->GetSequencerTrackCount(); ++t) {
      TString name = IntToString(t + 1, TString(u"%02d"));
      name += TString(u": ");
      name += song->TrackName(t);
      names.push_back(name);
    }
    return names;
  }
  const TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
  if (devices && devices->IsAudioDeviceOpen() && devices->IsAudioDeviceRunning()) {
    for (const TString& pair : devices->OutputPairNames()) {
      names.push_back(pair);
    }
  } else if (const TPlayerEngineHook* engine = TPlayerEngineHook::Instance(); engine && !engine->IsSettingUp()) {
    for (int pair = 0; pair < engine->OutputPairCount(); ++pair) {
      names.push_back(EngineOutputPairName(pair));
    }
  }
  return names;
}

// ---- the chains' owner

int TSampleFilterDeviceChain::PlaceIndex() const { return GetSampleFxChainIndex(this); }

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

TObservableBaseType<TString>* TSampleFilterDeviceChain::ChainNameValue(TDocumentNode*& owner) {
  owner = this;
  return &mName;
}

TInstrumentSampleGenerator* GetOwningSampleGenerator(const TDocumentNode* node) {
  TDocumentNode* parent = node ? node->Parent() : nullptr;
  while (parent && parent->IsDocumentList()) {
    parent = parent->Parent();
  }
  return dynamic_cast<TInstrumentSampleGenerator*>(parent);
}

bool IsSampleFxChainDevice(const TDeviceDescription& description) {
  return !IsRefusedSampleChainKind(description.mDeviceName);
}

int GetSampleFxChainIndex(const TSampleFilterDeviceChain* chain) {
  const TInstrumentSampleGenerator* generator = GetOwningSampleGenerator(chain);
  return generator ? generator->DeviceChains().IndexOf(chain) : -1;
}
