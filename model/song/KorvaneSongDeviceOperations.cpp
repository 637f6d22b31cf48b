// The song's device side: copying and moving devices between chains with every reference to
// them carried over, the link highlights of the devices around the selected one, and the
// plug-in devices of tracks and instruments following renamed plug-ins.
//
// A move into another chain makes a copy and removes the original, so references are recorded
// before anything changes: links and side chains weakly (one whose owner goes during the move is
// skipped), parameters by name, never by pointer, since the copy has parameters of its own.

#include "model/song/KorvaneSong.h"

#include "base/desktop/MessageBoxes.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadCommunicator.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MetaDevice.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/SideChainDevice.h"
#include "model/instrument/AudioPluginTypePrefixes.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackFilterDeviceChain.h"

#include <algorithm>
#include <array>

namespace {

using TSongDescriptionCallback = void (*)(void* song, const TDeviceDescription& description);

// The device paths the song follows, with what follows each.
struct TSongDescriptionListener {
  // Passed as the last argument to both AddObserver and RemoveObserver, so the two calls name the
  // same registration.
  const char16_t* mPathPrefix;
  // Takes the song as a void pointer; the handlers cast it straight back to TKorvaneSong, so
  // nothing else may be registered as that argument.
  TSongDescriptionCallback mChanged;
};

// Two seconds, given to SetManeuverName by both copy and move.
constexpr float kDeviceOperationMergeMilliseconds = 2000.0f;

// ---- chains around a device

// The chains a device's references can come from: every track chain for a device of a track
// chain, every sample FX chain of its generator for one of a sample FX chain, else none.
std::vector<TFilterDeviceContainer*> SiblingChainsOf(const TKorvaneSong& song, const TFilterDeviceContainer* chain) {
  std::vector<TFilterDeviceContainer*> chains;
  // A null chain fails both casts and gives an empty list, so a device without a container has no
  // siblings to search.
  if (dynamic_cast<const TTrackFilterDeviceChain*>(chain)) {
    for (int t = 0; t < song.Tracks().Count(); ++t) {
      chains.push_back(&song.Tracks().At(t)->FilterDevices());
    }
  } else if (dynamic_cast<const TSampleFilterDeviceChain*>(chain)) {
    // A sample FX chain without an owning generator also gives an empty list.
    if (const TInstrumentSampleGenerator* generator = GetOwningSampleGenerator(chain)) {
      for (int c = 0; c < generator->DeviceChains().Count(); ++c) {
        chains.push_back(generator->DeviceChains().At(c));
      }
    }
  }
  return chains;
}

// The instrument whose sample FX chain this is; null for any other chain.
TKorvaneInstrument* InstrumentOfSampleChain(const TFilterDeviceContainer* chain) {
  // The cast guards the lookup: GetOwningSampleGenerator runs just for a sample FX chain, and a
  // null chain ends as null here too.
  const TInstrumentSampleGenerator* generator =
      dynamic_cast<const TSampleFilterDeviceChain*>(chain) ? GetOwningSampleGenerator(chain) : nullptr;
  return generator ? generator->GetInstrument() : nullptr;
}

// The first position a device may take: behind a mixer device.
int FirstFreePosition(const TFilterDeviceContainer& chain) {
  // Used as the lower bound wherever a device is placed. An empty chain, or one that starts with
  // an ordinary device, gives 0; a chain with a mixer device in front gives 1, so nothing lands
  // before the mixer.
  return chain.DeviceCount() > 0 && chain.IsMixerDevice(chain.GetDevice(0)) ? 1 : 0;
}

// ---- what refers to a moving device

// A link is held through its device, which owns it.
struct TRecordedLink {
  // Weak, because removing the original may take this device along; PointReferencesAt then gets
  // null and skips the entry.
  TWeakPtr<TMetaDevice> mDevice;
  // The position of the link within its device, looked up again once the clone is in place.
  int mLink;
  TString mParameterName;
};

// The mapping is held by a counted pointer, so it outlives the removal of the original and can be
// handed to the clone's parameter.
struct TRecordedMidiMapping {
  TPtr<TMidiMapping> mMapping;
  TString mParameterName;
};

// Counted for the same reason as a MIDI mapping: the object has to last until it is given its new
// target.
struct TRecordedMacroMapping {
  TPtr<TInstrumentParameterMapping> mMapping;
  TString mParameterName;
};

struct TDeviceReferences {
  std::vector<TRecordedLink> mLinks;
  std::vector<TWeakPtr<TSideChainDevice>> mSideChains;
  std::vector<TRecordedMidiMapping> mMidiMappings;
  // One list per macro slot, so that a mapping goes back to the macro with the same number it was
  // recorded from.
  std::array<std::vector<TRecordedMacroMapping>, TInstrumentGlobalProperties::kMacroCount> mMacroMappings;
};

// Only reads, so it can run while the original is still in its chain. Links and side chains come
// from the given chains, MIDI mappings from the device's own parameters, and macro mappings from
// the instrument. With no chains and a null instrument, the MIDI mappings are still recorded.
TDeviceReferences RecordReferences(const TFilterDevice& device, const std::vector<TFilterDeviceContainer*>& chains,
                                   TKorvaneInstrument* instrument) {
  TDeviceReferences references;
  for (const TFilterDeviceContainer* chain : chains) {
    for (int i = 0; i < chain->DeviceCount(); ++i) {
      TFilterDevice* other = chain->GetDevice(i);
      // The device's own outgoing targets are not references to it from outside; CarryOwnTargets
      // deals with those.
      if (other == &device) {
        continue;
      }
      if (auto* meta = dynamic_cast<TMetaDevice*>(other)) {
        for (int l = 0; l < meta->LinkCount(); ++l) {
          const TMetaDeviceLink& link = meta->Link(l);
          const TFilterDeviceParameter* parameter = link.GetDestinationParameter();
          // A link without a resolved parameter is not recorded, as there would be no name to find
          // it by on the clone. One device may add several entries, one for each link that points
          // here.
          if (link.GetDestinationDevice() == &device && parameter) {
            references.mLinks.push_back({TWeakPtr<TMetaDevice>(meta), l, parameter->KeyName()});
          }
        }
      }
      // A side chain targets the device as a whole, so no parameter name is needed.
      if (auto* sideChain = dynamic_cast<TSideChainDevice*>(other); sideChain && sideChain->GetTargetDevice() == &device) {
        references.mSideChains.emplace_back(sideChain);
      }
    }
  }
  for (int p = 0; p < device.ParameterCount(); ++p) {
    const TFilterDeviceParameter* parameter = device.ParameterAt(p);
    if (TMidiMapping* mapping = parameter->GetMidiMapping()) {
      references.mMidiMappings.push_back({TPtr<TMidiMapping>(mapping), parameter->KeyName()});
    }
  }
  // The instrument test sits in the loop condition, so a null instrument skips the macros
  // altogether.
  for (int m = 0; instrument && m < TInstrumentGlobalProperties::kMacroCount; ++m) {
    const TInstrumentMacroParameter* macro = instrument->GlobalProperties().GetMacro(m);
    // A slot without a macro gives an empty list. The conditional yields a vector of its own, so
    // the loop does not walk the macro's own list.
    for (TInstrumentParameterMapping* mapping : macro ? macro->GetMappings() : std::vector<TInstrumentParameterMapping*>()) {
      const TFilterDeviceParameter* parameter = mapping->GetTargetParameter();
      if (mapping->GetTargetDevice() == &device && parameter) {
        references.mMacroMappings[static_cast<std::size_t>(m)].push_back(
            {TPtr<TInstrumentParameterMapping>(mapping), parameter->KeyName()});
      }
    }
  }
  return references;
}

// The moved device's own targets, as seen from its new place.
void CarryOwnTargets(const TFilterDevice& device, TFilterDevice& clone) {
  // Both sides are cast, so nothing happens unless original and clone are of the same kind.
  const auto* meta = dynamic_cast<const TMetaDevice*>(&device);
  auto* metaClone = dynamic_cast<TMetaDevice*>(&clone);
  if (meta && metaClone) {
    // The smaller count bounds the loop, so no link is read or written past the end on either
    // side.
    for (int l = 0; l < std::min(meta->LinkCount(), metaClone->LinkCount()); ++l) {
      const TMetaDeviceLink& link = meta->Link(l);
      // A link from the device to itself stays as CloneDevice made it. Copying its destination
      // would aim the clone at the original, which the move is about to remove.
      if (link.GetDestinationDevice() == &device) {
        continue;
      }
      TMetaDeviceLink& cloneLink = metaClone->Link(l);
      // A destination that resolves is handed over as the parameter itself, so it does not depend
      // on where the clone now sits.
      if (const TFilterDeviceParameter* parameter = link.GetDestinationParameter()) {
        cloneLink.SetDestination(parameter);
      } else if (&cloneLink != &link) {
        // An unresolved destination is carried as raw values. The parameter is set to -1 first and
        // gets its real value last, so the clone never holds its earlier parameter value together
        // with a half-changed track and effect.
        cloneLink.Parameter().mValue = -1.0f;
        cloneLink.Track().mValue = link.Track().mValue.Value();
        cloneLink.Effect().mValue = link.Effect().mValue.Value();
        cloneLink.Parameter().mValue = link.Parameter().mValue.Value();
      }
    }
  }
  const auto* sideChain = dynamic_cast<const TSideChainDevice*>(&device);
  if (auto* sideChainClone = dynamic_cast<TSideChainDevice*>(&clone); sideChain && sideChainClone) {
    // A side chain's target is carried as its two numbers, without looking up the device behind
    // them.
    sideChainClone->SetDestTrack(sideChain->GetDestTrack());
    sideChainClone->SetDestEffect(sideChain->GetDestEffect());
  }
}

// The index of the clone's chain as side chains name it: its track, or its place among the
// generator's sample FX chains; -1 for any other chain.
int SideChainIndexOf(const TFilterDeviceContainer& chain) {
  if (const auto* track = dynamic_cast<const TTrackFilterDeviceChain*>(&chain)) {
    const TSequencerTrack* owner = track->OwningTrack();
    // A track chain without an owning track also gives -1, which makes PointReferencesAt leave the
    // recorded side chains alone.
    return owner ? owner->TrackIndex() : -1;
  }
  if (const auto* sample = dynamic_cast<const TSampleFilterDeviceChain*>(&chain)) {
    return GetSampleFxChainIndex(sample);
  }
  return -1;
}

// Runs after the clone has been inserted and the original removed: the clone's container and
// position are read here, and recorded devices that went with the original already show as null.
void PointReferencesAt(TDeviceReferences& references, TFilterDevice& clone) {
  for (const TRecordedLink& recorded : references.mLinks) {
    if (const TMetaDevice* meta = recorded.mDevice.Get()) {
      meta->Link(recorded.mLink).SetDestination(clone.FindParameterByName(recorded.mParameterName));
    }
  }
  // Found through the clone and not passed in, so the clone must already be in a chain; otherwise
  // side chains and macro mappings are skipped, while links and MIDI mappings are still handled.
  const TFilterDeviceContainer* chain = TFilterDevice::GetOwningDeviceContainer(&clone);
  const int chainIndex = chain ? SideChainIndexOf(*chain) : -1;
  for (const TWeakPtr<TSideChainDevice>& recorded : references.mSideChains) {
    TSideChainDevice* sideChain = recorded.Get();
    // Without a usable chain number the side chain keeps its present settings.
    if (sideChain && chainIndex >= 0) {
      sideChain->SetDestTrack(chainIndex);
      sideChain->SetDestEffect(chain->IndexOfDevice(&clone));
    }
  }
  for (const TRecordedMidiMapping& recorded : references.mMidiMappings) {
    TFilterDeviceParameter* parameter = clone.FindParameterByName(recorded.mParameterName);
    // A mapping the clone's parameter already has takes precedence, so a parameter does not get a
    // second one.
    if (parameter && !parameter->GetMidiMapping()) {
      parameter->AddMidiMappingNode(recorded.mMapping.Get());
    }
  }
  // The instrument is that of the new chain. After a move to a track chain it is null and no macro
  // mapping is restored; after a move to another instrument's chain the mappings join that
  // instrument's macros.
  TKorvaneInstrument* instrument = InstrumentOfSampleChain(chain);
  for (int m = 0; instrument && m < TInstrumentGlobalProperties::kMacroCount; ++m) {
    TInstrumentMacroParameter* macro = instrument->GlobalProperties().GetMacro(m);
    for (const TRecordedMacroMapping& recorded : references.mMacroMappings[static_cast<std::size_t>(m)]) {
      if (TFilterDeviceParameter* parameter = clone.FindParameterByName(recorded.mParameterName); parameter && macro) {
        // The target is set before the mapping is added, so the macro receives it already aimed at
        // the clone.
        recorded.mMapping->SetTarget(parameter);
        macro->AddMapping(recorded.mMapping.Get());
      }
    }
  }
}

// ---- link highlights

void MarkDevice(TFilterDevice* device, TFilterDevice::TLinkType type) {
  // Accepts null because callers pass in looked-up targets, and a link or side chain may have
  // none.
  if (device) {
    device->mLinkType.SetEnumValue(type);
  }
}

// ---- plug-in descriptions

// The names of a renamed plug-in on one of its devices: the type prefix of a loaded plug-in in
// front, the device's shown names following.
void RenamePluginDevice(TFilterDevice& device, const TDeviceDescription& description) {
  // Any prefix in the description is taken off first, so the one added below for a loaded plug-in
  // does not appear twice.
  TString name = StripAudioPluginTypePrefix(description.mDisplayName);
  TString shortName = StripAudioPluginTypePrefix(description.mShortDisplayName);
  if (auto* plugin = dynamic_cast<TAudioPluginDevice*>(&device)) {
    // The prefix comes from the loaded instance; a plug-in device with nothing loaded gets the
    // bare names.
    if (const TAudioPlugin* instance = plugin->PluginInstance()) {
      const TString prefix = AudioPluginTypePrefix(instance->PluginType());
      name = prefix + name;
      shortName = prefix + shortName;
    }
    plugin->mPluginDisplayName = name;
    plugin->mPluginShortDisplayName = shortName;
  }
  device.SetDisplayName(name);
  device.SetLinkTargetName(shortName);
}

// Every instrument whose effective plug-in device has the description's path, FX aliases only
// when asked; each renamed and the instrument's generated name following.
void RenameInstrumentPlugins(const TKorvaneSong& song, const TDeviceDescription& description, bool fxAliasesOnly) {
  for (int i = 0; i < song.Instruments().Count(); ++i) {
    TInstrumentPluginGenerator& generator = song.Instruments().At(i)->PluginGenerator();
    TAudioPluginDevice* device = generator.GetEffectivePluginDevice();
    // The path decides which instruments are touched. With fxAliasesOnly set, an instrument
    // without an FX alias is passed over even when its path matches.
    if ((fxAliasesOnly && !generator.HasFxAlias()) || !device || device->DeviceName() != description.mDevicePath) {
      continue;
    }
    RenamePluginDevice(*device, description);
    // Called after the device has its new names, since the instrument's name is generated from
    // them.
    generator.UpdateInstrumentName();
  }
}

}  // namespace

// ---- copy and move

TFilterDevice* TKorvaneSong::CopyDeviceInSong(TFilterDevice* device, TFilterDeviceContainer* chain, int index) {
  // The name is set before the arguments are checked, so it applies even when the copy then fails.
  SetManeuverName(ExpandProductPlaceholders(TString(u"Copy DSP Device in Song")), kDeviceOperationMergeMilliseconds);
  const TQueueFlushHold hold(kThreadRoleGui);
  // A null device or chain takes the same path as a failed clone: the user sees the message and
  // the caller gets null. MoveDeviceInSong instead returns null silently for null arguments.
  const TPtr<TFilterDevice> clone = device && chain ? CloneDevice(device, kCloneOrdinary) : TPtr<TFilterDevice>();
  if (!clone) {
    ShowErrorMessage(ExpandProductPlaceholders(TString(u"Unknown error while copying a Track DSP device.")),
                     ExpandProductPlaceholders(TString(u"Copy Track DSP failed")));
    return nullptr;
  }
  // The upper bound is the count itself, which appends. In a chain of a mixer device and two
  // others, index 0 becomes 1 and index 10 becomes 3, behind the last device.
  chain->InsertDevice(clone.Get(), std::clamp(index, FirstFreePosition(*chain), chain->DeviceCount()), true);
  // The local reference ends on return, so the caller's pointer relies on the chain to keep the
  // clone alive.
  return clone.Get();
}

// Within one chain the device itself is shifted and returned. Into another chain, the order is
// fixed: clone, record, insert, carry own targets, remove, repoint. The caller must go on with the
// returned pointer, since in the second case it is a different object.
TFilterDevice* TKorvaneSong::MoveDeviceInSong(TFilterDevice* device, TFilterDeviceContainer* chain, int index) {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Move DSP Device in Song")), kDeviceOperationMergeMilliseconds);
  // Declared before the other locals and so destroyed last, after the references to the original
  // and the clone have been released.
  const TQueueFlushHold hold(kThreadRoleGui);
  if (!device || !chain) {
    return nullptr;
  }
  TFilterDeviceContainer* source = TFilterDevice::GetOwningDeviceContainer(device);
  if (source == chain) {
    const int first = FirstFreePosition(*chain);
    const int from = chain->IndexOfDevice(device);
    // Positions as they were before the device left its place.
    const int to = std::clamp(index > from ? index - 1 : index, first, chain->DeviceCount() - 1);
    // Walks one place at a time by swapping neighbours, so the devices in between keep their
    // order. A mixer device in front lies below first and is not moved.
    for (int at = from; from >= first && at != to; at += to > at ? 1 : -1) {
      chain->SwapDevices(chain->GetDevice(at), chain->GetDevice(to > at ? at + 1 : at - 1));
    }
    return device;
  }
  const TPtr<TFilterDevice> clone = CloneDevice(device, kCloneOrdinary);
  // Nothing in either chain has changed yet, so a failed clone leaves the device where it was.
  if (!clone) {
    ShowErrorMessage(ExpandProductPlaceholders(TString(u"Unknown error while copying a DSP device.")),
                     ExpandProductPlaceholders(TString(u"Copy DSP device failed")));
    return nullptr;
  }
  // Keeps the original alive through its removal from the source chain, until the references point
  // at the clone.
  const TPtr<TFilterDevice> keep(device);
  // Must come before the insert and the removal, while links and side chains still resolve to the
  // original.
  TDeviceReferences references = RecordReferences(*device, SiblingChainsOf(*this, source), InstrumentOfSampleChain(source));
  chain->InsertDevice(clone.Get(), std::clamp(index, FirstFreePosition(*chain), chain->DeviceCount()), true);
  // Done while the original is still in its chain, so its links are read before the removal can
  // affect them.
  CarryOwnTargets(*device, *clone);
  // A device that was in no container has nothing to be removed from; the clone is still inserted.
  if (source) {
    source->RemoveDevice(device, true);
  }
  PointReferencesAt(references, *clone);
  return clone.Get();
}

// ---- link highlights

void HighlightLinkedDevices(const std::vector<TFilterDeviceContainer*>& chains, const TFilterDevice* selected) {
  // Marks are cleared in all chains first, so those of an earlier selection disappear, and a null
  // selection leaves every device unmarked.
  for (const TFilterDeviceContainer* chain : chains) {
    for (int i = 0; i < chain->DeviceCount(); ++i) {
      MarkDevice(chain->GetDevice(i), TFilterDevice::kLinkNone);
    }
  }
  if (!selected) {
    return;
  }
  for (const TFilterDeviceContainer* chain : chains) {
    for (int i = 0; i < chain->DeviceCount(); ++i) {
      TFilterDevice* device = chain->GetDevice(i);
      // Set by any one link or by the side chain; a device with several links to the selected one
      // is marked once.
      bool links = false;
      if (const auto* meta = dynamic_cast<const TMetaDevice*>(device)) {
        for (int l = 0; l < meta->LinkCount() && !links; ++l) {
          const TFilterDeviceParameter* parameter = meta->Link(l).GetDestinationParameter();
          // Compares the device that owns the parameter, so a link to any parameter of the
          // selected device counts.
          links = parameter && TFilterDeviceParameter::GetOwningFilterDevice(parameter) == selected;
        }
      }
      if (const auto* sideChain = dynamic_cast<const TSideChainDevice*>(device)) {
        links = links || sideChain->GetTargetDevice() == selected;
      }
      if (links) {
        MarkDevice(device, TFilterDevice::kLinkOutgoing);
      }
    }
  }
  // Last, so that a target that also links back shows as a target.
  if (const auto* meta = dynamic_cast<const TMetaDevice*>(selected)) {
    // Say the selected device links to A, B links to it, and C does both. B and C were marked
    // outgoing above; here A and C become incoming, so C ends as incoming.
    for (int l = 0; l < meta->LinkCount(); ++l) {
      if (const TFilterDeviceParameter* parameter = meta->Link(l).GetDestinationParameter()) {
        MarkDevice(TFilterDeviceParameter::GetOwningFilterDevice(parameter), TFilterDevice::kLinkIncoming);
      }
    }
  } else if (const auto* sideChain = dynamic_cast<const TSideChainDevice*>(selected)) {
    MarkDevice(sideChain->GetTargetDevice(), TFilterDevice::kLinkIncoming);
  }
}

void TKorvaneSong::HighlightTrackChainLinks() {
  // Devices may still tell of link changes while the song releases its tracks.
  if (!mpTracks) {
    return;
  }
  std::vector<TFilterDeviceContainer*> chains;
  for (int t = 0; t < mpTracks->Count(); ++t) {
    chains.push_back(&mpTracks->At(t)->FilterDevices());
  }
  const TSequencerTrack* track = SelectedTrack();
  // No selected track or device passes null, which just clears the marks in all track chains.
  HighlightLinkedDevices(chains, track ? track->FilterDevices().GetSelectedDevice() : nullptr);
}

void TKorvaneSong::HighlightSampleChainLinks() {
  // The instruments are checked before the selection is asked for. Without a selected sample FX
  // chain nothing is called, so existing marks stay.
  if (const TSampleFilterDeviceChain* chain = mpInstruments ? SelectedSampleDeviceChain() : nullptr) {
    HighlightLinkedDevices(SiblingChainsOf(*this, chain), chain->GetSelectedDevice());
  }
}

void TKorvaneSong::UpdateLinkedDeviceHighlights(const TDocumentNode* node) {
  // Climbs from the changed node to the nearest enclosing chain, whose kind decides which
  // highlights are rebuilt. A null node, or one outside any chain, leaves holder null; both casts
  // then fail and nothing is updated.
  const TDocumentNode* holder = node ? node->GetParentNode() : nullptr;
  while (holder && !dynamic_cast<const TFilterDeviceContainer*>(holder)) {
    holder = holder->GetParentNode();
  }
  if (dynamic_cast<const TTrackFilterDeviceChain*>(holder)) {
    HighlightTrackChainLinks();
  } else if (dynamic_cast<const TSampleFilterDeviceChain*>(holder)) {
    HighlightSampleChainLinks();
  }
}

// ---- plug-in descriptions

template <class TVisit>
void TKorvaneSong::ForEachDescriptionListener(TVisit visit) {
  // Without a factory there is nothing to register with, so adding and removing both do nothing.
  TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance();
  if (!factory) {
    return;
  }
  // Adding and removing both walk this one table, so an entry placed here is registered and
  // unregistered alike.
  const TSongDescriptionListener listeners[] = {{u"Audio/Effects", &OnTrackDeviceDescriptionChanged},
                                                {u"Audio/Generators", &OnInstrumentPluginDescriptionChanged}};
  for (const TSongDescriptionListener& listener : listeners) {
    visit(*factory, listener.mChanged, TString(listener.mPathPrefix));
  }
}

void TKorvaneSong::AddDescriptionListeners() {
  ForEachDescriptionListener(
      [this](TFilterDeviceFactory& factory, TSongDescriptionCallback changed, const TString& prefix) {
        // The factory gets the plain song pointer, which keeps nothing alive, so
        // RemoveDescriptionListeners has to run before the song is destroyed.
        factory.AddObserver({&OnDeviceDescriptionsAdded, this}, {changed, this}, prefix);
      });
}

void TKorvaneSong::RemoveDescriptionListeners() {
  ForEachDescriptionListener(
      [this](TFilterDeviceFactory& factory, TSongDescriptionCallback changed, const TString& prefix) {
        // Repeats exactly the callbacks, song pointer and prefix given to AddObserver.
        factory.RemoveObserver({&OnDeviceDescriptionsAdded, this}, {changed, this}, prefix);
      });
}

// Empty because newly added descriptions change no device already in the song; it fills the first
// callback that AddObserver takes.
void TKorvaneSong::OnDeviceDescriptionsAdded(void* song, const std::vector<TDeviceDescription>& descriptions) {}

void TKorvaneSong::OnTrackDeviceDescriptionChanged(void* song, const TDeviceDescription& description) {
  const auto& self = *static_cast<TKorvaneSong*>(song);
  // Every track device with the description's path is renamed, so several copies of one plug-in
  // all follow.
  for (int t = 0; t < self.Tracks().Count(); ++t) {
    const TTrackFilterDeviceChain& chain = self.Tracks().At(t)->FilterDevices();
    for (int i = 0; i < chain.DeviceCount(); ++i) {
      if (TFilterDevice* device = chain.GetDevice(i); device->DeviceName() == description.mDevicePath) {
        RenamePluginDevice(*device, description);
      }
    }
  }
  // An effect may also be the effective plug-in of an instrument through an FX alias, so those
  // instruments are renamed as well.
  RenameInstrumentPlugins(self, description, true);
}

void TKorvaneSong::OnInstrumentPluginDescriptionChanged(void* song, const TDeviceDescription& description) {
  // Looks at every instrument, aliased or not; the path comparison picks those that use this
  // plug-in.
  RenameInstrumentPlugins(*static_cast<TKorvaneSong*>(song), description, false);
}
