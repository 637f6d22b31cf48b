/*
 * Sets which devices an instrument's sample effect chain accepts, keeps its name and routing as
 * saved, undoable values, and lists the outputs it can be routed to. One list of refused device
 * names backs both the check on a built device and the check on a mere description, so the two
 * give the same answer. The default test depends on the mixer found at index 0, and the routing
 * choices depend on the song, or failing that on the audio device or the engine.
 */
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
#include "model/SongContext.h"

#include <algorithm>

namespace {

// Kinds that control the instrument itself or feed audio in: never inside an instrument.
bool IsRefusedSampleChainKind(const TString& kindName) {
  // The whole name is compared, so the leading * or # counts as part of it. A further kind to be
  // kept out needs its own entry here.
  static const char16_t* const kRefused[] = {u"*Instr. MIDI Control", u"*Instr. MIDI-CC", u"*Instr. Automation",
                                             u"*Instr. Macros", u"#ReWire Input"};
  for (const char16_t* refused : kRefused) {
    if (kindName == TString(refused)) {
      return true;
    }
  }
  return false;
}

}  // namespace

TSampleFilterDeviceChain::TSampleFilterDeviceChain() {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  // Registered with both flags, so a change to the name or the routing is written to the document
  // and can be undone.
  AddObservableMember(mName, LUMBO_MEMBER_ELEMENT_NAME(mName), kSavedAndUndone);
  AddObservableMember(mRoutingIndex, LUMBO_MEMBER_ELEMENT_NAME(mRoutingIndex), kSavedAndUndone);
  InitTypeName();
  // A hosted plug-in's device is allowed whether or not a plug-in host registered plug-ins:
  // without one it loads uninstantiated and keeps its document, so an instrument made where
  // plug-ins were hosted loads whole (and saves back unchanged) where they are not.
  Devices().SetAllowedClasses(ChainDeviceClassNames(
      EffectsPath(), {StoredClassNameOf<TSampleMixerDevice>(), StoredClassNameOf<TAudioPluginDevice>()}));
  Devices().SetRefusesUnlistedTypes(true);
}

TSongContext* TSampleFilterDeviceChain::Song() const { return OwningSongContext(*this); }

// ---- accepted devices

bool TSampleFilterDeviceChain::IsMixerDeviceType(const TFilterDevice* device) const {
  // The cast yields null for a null device as well as for another type, so both answer false; a
  // class derived from the mixer would answer true.
  return dynamic_cast<const TSampleMixerDevice*>(device) != nullptr;
}

bool TSampleFilterDeviceChain::TakesEffect(const TFilterDevice& device) const {
  return !IsRefusedSampleChainKind(device.DeviceName());
}

// ---- combining and copying

void TSampleFilterDeviceChain::CombineIntoRodudi() {
  const TQueueFlushHold hold(kThreadRoleGui);
  SetManeuverName(ExpandProductPlaceholders(TString(u"Combine devicechain into Rodudi")), 0.0f);
  TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  const TPtr<TFilterDevice> rodudi =
      factory ? factory->CreateDevice(EffectsPath(), TString(u"Rodudi"), false) : TPtr<TFilterDevice>();
  // Without a factory, or when it creates nothing, the chain's devices and selection stay as they
  // were.
  if (!rodudi) {
    return;
  }
  // The device count is read before the insertion, so it is the index just past the last device:
  // with three devices the new one goes to index 3.
  InsertDevice(rodudi.Get(), DeviceCount(), true);
  SelectDevice(rodudi.Get());
}

void TSampleFilterDeviceChain::PrepareMovedCopy(TFilterDevice& copy) {
  for (int p = 0; p < copy.ParameterCount(); ++p) {
    TFilterDeviceParameter* parameter = copy.ParameterAt(p);
    // The mapping is asked for again after each removal, so a parameter with several mappings
    // loses them all. A null parameter is skipped.
    while (parameter && parameter->GetMidiMapping()) {
      parameter->RemoveMidiMapping();
    }
  }
}

// ---- queries

TSampleMixerDevice* TSampleFilterDeviceChain::GetMixerDevice() const {
  // Null when the first device is missing or of another type, so callers must check before using
  // it.
  return dynamic_cast<TSampleMixerDevice*>(GetDevice(0));
}

bool TSampleFilterDeviceChain::IsDefault() const {
  const TSampleMixerDevice* mixer = GetMixerDevice();
  // The count and null checks come first because the later terms dereference the mixer. The floats
  // are compared exactly, so a volume of 0.999 already makes the chain non-default.
  return DeviceCount() == 1 && mixer && mRoutingIndex.Value() < 1 && mixer->Volume().mValue.Value() == 1.0f &&
         mixer->Panning().mValue.Value() == 0.5f && mixer->PostVolume().mValue.Value() == 1.0f &&
         mixer->PostPanning().mValue.Value() == 0.5f;
}

TStringDeque TSampleFilterDeviceChain::GetRoutingNames() const {
  TStringDeque names;
  const TSongContext* song = Song();
  // A chain outside a song also takes this branch; the loop's own test of the song then leaves
  // "Current Track" as the sole entry.
  if (!song || song->RoutesSampleChainsToTracks()) {
    names.push_back(ExpandProductPlaceholders(TString(u"Current Track")));
    for (int t = 0; song && t < song->GetSequencerTrackCount(); ++t) {
      // Tracks count from 0 but are labelled from 1, padded to two digits: track 0 gives "01: "
      // and its name. Since "Current Track" comes first, track t stands at position t + 1 of the
      // list.
      TString name = IntToString(t + 1, TString(u"%02d"));
      name += TString(u": ");
      name += song->TrackName(t);
      names.push_back(name);
    }
    return names;
  }
  const TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
  // A device that is open but not running falls through to the engine's pairs. If the engine is
  // absent or still setting up, the list comes back empty.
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

TObservableBaseType<TString>* TSampleFilterDeviceChain::ChainNameValue(TDocumentNode*& owner) {
  // Hands out a pointer to the chain's own member, valid only while the chain lives; the owner is
  // the chain itself.
  owner = this;
  return &mName;
}

// Needs just the description, so a kind can be ruled out before any device is created.
bool IsSampleFxChainDevice(const TDeviceDescription& description) {
  return !IsRefusedSampleChainKind(description.mDeviceName);
}
