/*
 * Keeps the destination links of a parameter-driving device in step with the song around it. Chain
 * and device events arrive as index shifts, removals and swaps, and the handlers pick the links
 * concerned and rewrite their addresses through TMetaDeviceLink::Remap. Since an address consists
 * of indices only, the device also watches the chains its links can reach and resolves the links
 * again when these change. The watches start in OnAttachedToRoot under a song and end in
 * OnDetachedFromRoot, while the links let go of their destinations earlier, in OnWillDetach.
 */
#include "model/devices/MetaDevice.h"

#include "document/DocumentRoot.h"
#include "base/text/NumberFormatting.h"
#include "document/NamingRules.h"
#include "model/SongContext.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MetaDeviceAddressing.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/SubChainDevice.h"
#include "model/devices/SubChainDeviceChain.h"

// The downcast holds only for a link whose owner is a TMetaDevice; a link with another kind of
// TMetaDeviceLinkOwner must go through LinkingDevice() instead. A dead owner gives null.
TMetaDevice* TMetaDeviceLink::Device() const { return static_cast<TMetaDevice*>(mDevice.Get()); }

TMetaDevice::TMetaDevice(const TString& deviceName, const TString& displayName, const TString& shortName,
                         int linkCount)
    : TEffectDevice(deviceName, displayName, shortName) {
  IsActiveParameter()->SetAppliedImmediately(1);
  // The links are made here, before a derived constructor body runs, so its RegisterLink* calls
  // find Link(0) and a final LinkCount().
  for (int i = 0; i < linkCount; ++i) {
    TPtr<TMetaDeviceLink> link(new TMetaDeviceLink(this, i, linkCount == 1));
    // Min and Max get no notifier: they set the range of a link, not where it points.
    for (TFilterDeviceParameter* parameter : {&link->Parameter(), &link->Effect(), &link->Track()}) {
      parameter->mValue.AddDidChangeNotifier<&TMetaDevice::OnLinkTargetChanged>(this);
    }
    mLinks.push_back(std::move(link));
  }
  InitTypeName();
}

// ---- registration of the first link

TString TMetaDevice::LinkMemberName(const char16_t* word) const {
  return TString(LinkCount() == 1 ? u"mDest" : u"mOut1") + TString(word);
}

void TMetaDevice::RegisterLinkTrack() { AddParameterMember(&Link(0).Track(), LinkMemberName(u"Track")); }

void TMetaDevice::RegisterLinkEffect() { AddParameterMember(&Link(0).Effect(), LinkMemberName(u"Effect")); }

void TMetaDevice::RegisterLinkParameter() {
  AddParameterMember(&Link(0).Parameter(), LinkMemberName(u"Parameter"));
}

void TMetaDevice::RegisterLinkMin() { AddParameterMember(&Link(0).Min(), LinkMemberName(u"Min")); }

void TMetaDevice::RegisterLinkMax() { AddParameterMember(&Link(0).Max(), LinkMemberName(u"Max")); }

void TMetaDevice::RegisterLinkScaling() {
  // The scaling is an observable enum and not a parameter, so it is registered with its own XML
  // and undo flags instead of through AddParameterMember.
  AddObservableMember(Link(0).mScaling, MemberNameToElementName(LinkMemberName(u"Scaling")), kXmlReadWrite | kUndoable);
}

void TMetaDevice::RegisterOutputLink(int link) {
  TMetaDeviceLink& output = Link(link);
  // Links count from 0 but names from 1: link 1 registers "mOut2DestTrack". For link 0 the name is
  // "mOut1DestTrack", while RegisterLinkTrack with several links uses "mOut1Track", so the two
  // ways are not interchangeable in saved documents.
  const TString prefix = TString(u"mOut") + IntToString(link + 1);
  AddParameterMember(&output.Track(), prefix + TString(u"DestTrack"));
  AddParameterMember(&output.Effect(), prefix + TString(u"DestEffect"));
  AddParameterMember(&output.Parameter(), prefix + TString(u"DestParameter"));
  AddParameterMember(&output.Min(), prefix + TString(u"Min"));
  AddParameterMember(&output.Max(), prefix + TString(u"Max"));
  AddObservableMember(output.mScaling, MemberNameToElementName(prefix + TString(u"Scaling")), kXmlReadWrite | kUndoable);
}

// ---- refreshing

void TMetaDevice::RefreshLinkTargets() {
  for (const TPtr<TMetaDeviceLink>& link : mLinks) {
    link->UpdateWatchedParameter();
  }
  UpdateDisplayName();
  OnLinksRefreshed();
}

void TMetaDevice::RefreshLinkConverters() {
  for (const TPtr<TMetaDeviceLink>& link : mLinks) {
    link->UpdateMinMaxConverters();
  }
  OnLinksRefreshed();
}

void TMetaDevice::UpdateDisplayName() { SetLinkTargetName(TString(u"*META")); }

// Runs for a change of a single address value. A move that rewrites track, effect and parameter
// can therefore get here several times, and an OnLinksRefreshed override must cope with an address
// that is only partly updated.
void TMetaDevice::OnLinkTargetChanged() {
  UpdateDisplayName();
  OnLinksRefreshed();
  if (TSongContext* song = OwningSongContext(*this)) {
    song->UpdateLinkedDeviceHighlights(this);
  }
}

// The indices may be unchanged and still resolve to another device: effect 2 means whatever now
// sits at position 2. Both the watched parameters and the converters are therefore looked up
// again, which calls OnLinksRefreshed twice.
void TMetaDevice::OnChainsChanged() {
  RefreshLinkTargets();
  RefreshLinkConverters();
}

// ---- the chain watches

void TMetaDevice::WatchChains(TSongContext& song) {
  auto watch = [this](TDocumentNode& owner, TObservable& observable) {
    observable.AddDidChangeNotifier<&TMetaDevice::OnChainsChanged>(this);
    // The weak owner is kept beside the raw observable pointer so that UnwatchChains can tell
    // whether the pointer may still be used.
    mChainWatches.push_back({TWeakPtr<TDocumentNode>(&owner), &observable});
  };
  TFilterDeviceContainer* chain = GetOwningDeviceContainer(this);
  if (!chain) {
    return;
  }
  // Without sibling chains the links can reach only the device's own chain, so that one is enough
  // to watch.
  if (!CanAddressOtherChains(this)) {
    watch(*chain, chain->Devices().GetAddedRemovedOrSwappedObservable());
  } else if (chain->ChainPlace() == TFilterDeviceContainer::kChainPlaceTrack) {
    // A track index can be shifted by a change of the track list and an effect index by a change
    // inside a track, so both are watched. The sample effect chains below follow the same pattern.
    watch(song.SongDocument(), song.TrackList().GetAddedRemovedOrSwappedObservable());
    watch(song.SongDocument(), song.TrackDevicesChangedObservable());
  } else if (chain->ChainPlace() == TFilterDeviceContainer::kChainPlaceSampleEffects) {
    watch(song.SongDocument(), song.SampleDeviceChainsChangedObservable());
    watch(song.SongDocument(), song.SampleDevicesChangedObservable());
  } else if (auto* innerChain = dynamic_cast<TSubChainDeviceChain*>(chain)) {
    // Inner chains address only their siblings in the same holder, so the holder's chains are
    // watched, the device's own among them.
    if (TSubChainDevice* holder = innerChain->OwningDevice()) {
      for (int i = 0; i < holder->ChainCount(); ++i) {
        watch(holder->Chain(i), holder->Chain(i).Devices().GetAddedRemovedOrSwappedObservable());
      }
    }
  }
}

void TMetaDevice::UnwatchChains() {
  // Watches whose owner has died are skipped and merely forgotten. With an empty list nothing
  // happens, so this can be called before the first WatchChains.
  for (const TChainWatch& chainWatch : mChainWatches) {
    // The observable is a member of its owner: alive while the owner is.
    if (chainWatch.mOwner.Get() &&
        chainWatch.mObservable->HasDidChangeNotifier<&TMetaDevice::OnChainsChanged>(this)) {
      chainWatch.mObservable->RemoveDidChangeNotifier<&TMetaDevice::OnChainsChanged>(this);
    }
  }
  mChainWatches.clear();
}

// The name notifiers on the destinations are taken off before the device leaves the tree, because
// afterwards the links can no longer be resolved from its place in the song. The chain watches
// stay until OnDetachedFromRoot.
void TMetaDevice::OnWillDetach() {
  TEffectDevice::OnWillDetach();
  for (const TPtr<TMetaDeviceLink>& link : mLinks) {
    link->StopWatching();
  }
}

void TMetaDevice::OnAttachedToRoot(TDocumentRoot* root) {
  TEffectDevice::OnAttachedToRoot(root);
  // Under a root that is no song there are no other chains to reach, so neither the links nor the
  // watches are set up.
  auto* song = dynamic_cast<TSongContext*>(root);
  if (!song) {
    return;
  }
  RefreshLinkTargets();
  RefreshLinkConverters();
  // Old watches go first, so that attaching again does not register the same notifier twice.
  UnwatchChains();
  WatchChains(*song);
}

void TMetaDevice::OnDetachedFromRoot(TDocumentRoot* root) {
  if (dynamic_cast<TSongContext*>(root)) {
    UnwatchChains();
  }
  TEffectDevice::OnDetachedFromRoot(root);
}

void TMetaDevice::OnAfterLoading(bool succeeded) {
  TEffectDevice::OnAfterLoading(succeeded);
  // The links are resolved whatever the result of the load, since their address values may have
  // been changed either way.
  RefreshLinkTargets();
  RefreshLinkConverters();
}

// ---- copies, moves, presets

void TMetaDevice::ResetPropertiesToDefaults() {
  for (const TPtr<TMetaDeviceLink>& link : mLinks) {
    link->mScaling.SetEnumValue(TAudioTypes::kSignalScalingLinear);
  }
}

void TMetaDevice::OnClonedFrom(TFilterDevice* source) {
  TEffectDevice::OnClonedFrom(source);
  // The copy can sit in another chain than its source. Example: the source is on track 2; a link
  // with track -1 or 2 meant the source's own chain and is cleared, while a link to track 5 still
  // names the same place and stays. An index of -1 means the source could not address other
  // chains, and the links are kept as they are.
  const int sourceChain = OwnChainIndex(source);
  if (sourceChain == -1) {
    return;
  }
  for (const TPtr<TMetaDeviceLink>& link : mLinks) {
    const int track = link->TrackValue();
    if (track < 0 || track == sourceChain) {
      link->Clear();
    }
  }
}

void TMetaDevice::OnMovedToOtherChain() {
  for (const TPtr<TMetaDeviceLink>& link : mLinks) {
    // Only links that name a chain by index are cleared; a link with track -1 names no chain and
    // keeps its values.
    if (link->TrackValue() >= 0) {
      link->Clear();
    }
  }
}

void TMetaDevice::PrepareForPresetData(int mode) {
  TEffectDevice::PrepareForPresetData(mode);
  if (mode != kStripForPresetFile) {
    return;
  }
  for (const TPtr<TMetaDeviceLink>& link : mLinks) {
    for (TFilterDeviceParameter* parameter : {&link->Track(), &link->Effect(), &link->Parameter()}) {
      // Derived devices choose which link members they register, so a member is removed only when
      // it is present. The parameter objects themselves stay with the link.
      if (FindNodeMember(parameter)) {
        RemoveNodeMember(parameter);
      }
    }
  }
}

// ---- chain events

void TMetaDevice::OnTrackInserted(const TRange<int>& range, int delta) {
  for (const TPtr<TMetaDeviceLink>& link : mLinks) {
    const int track = link->TrackValue();
    // Example: range 2 to 7 with delta 1 turns track 4 into 5 and leaves track 1 alone. A link
    // with track -1 follows its own device and needs no shift.
    if (track >= 0 && track >= range.Min() && track <= range.Max()) {
      link->Remap(track + delta, link->EffectValue(), link->ParameterValue());
    }
  }
}

// Clears only the links to the removed track; links to higher tracks are not renumbered here.
void TMetaDevice::OnTrackRemoved(int index) {
  for (const TPtr<TMetaDeviceLink>& link : mLinks) {
    if (link->TrackValue() == index) {
      link->Remap(-1, -1, -1);
    }
  }
}

void TMetaDevice::OnTracksSwapped(int first, int second) {
  for (const TPtr<TMetaDeviceLink>& link : mLinks) {
    const int track = link->TrackValue();
    if (track == first || track == second) {
      // Example: swapping 1 and 3 turns track 1 into 3 and 3 into 1, with effect and parameter
      // carried along. The display values are reset even for links that did not move.
      link->Remap(track == first ? second : first, link->EffectValue(), link->ParameterValue());
    }
    link->ResetDisplayValues();
  }
}

// Shared loop of the device events: select picks the links on the chain concerned, change rewrites
// them. An unset effect is passed as -1, so it matches no index or range that starts at 0 or
// above.
template <class TSelect, class TChange>
void TMetaDevice::RemapLinks(TSelect&& select, TChange&& change) {
  for (const TPtr<TMetaDeviceLink>& link : mLinks) {
    if (select(*link)) {
      change(*link, link->EffectValue() < 0 ? -1 : link->EffectValue());
    }
  }
}

// Concerns the device's own chain, which a link can name by -1 or by that chain's own index;
// AddressesOwnChain accepts both. Example: range 3 to 8 with delta -1 turns effect 5 into 4.
void TMetaDevice::OnDevicesShifted(const TRange<int>& range, int delta) {
  RemapLinks([](const TMetaDeviceLink& link) { return link.AddressesOwnChain(); },
             [&](TMetaDeviceLink& link, int effect) {
               if (effect >= range.Min() && effect <= range.Max()) {
                 link.Remap(link.TrackValue(), effect + delta, link.ParameterValue());
               }
             });
}

void TMetaDevice::OnDeviceRemoved(int index) {
  RemapLinks([](const TMetaDeviceLink& link) { return link.AddressesOwnChain(); },
             [&](TMetaDeviceLink& link, int effect) {
               if (effect == index) {
                 // The track is kept, so the link still names the chain but no device or parameter
                 // in it.
                 link.Remap(link.TrackValue(), -1, -1);
               }
             });
}

// Follows both swapped devices, so a link keeps its destination device and parameter although the
// position changes.
void TMetaDevice::OnDevicesSwapped(int first, int second) {
  RemapLinks([](const TMetaDeviceLink& link) { return link.AddressesOwnChain(); },
             [&](TMetaDeviceLink& link, int effect) {
               if (effect == first || effect == second) {
                 link.Remap(link.TrackValue(), effect == first ? second : first, link.ParameterValue());
               }
               link.ResetDisplayValues();
             });
}

void TMetaDevice::OnChainDevicesShifted(int chainIndex, const TRange<int>& range, int delta) {
  // Matches links that name the chain by its index. The check for 0 or above is needed because a
  // chain index of -1 would otherwise match the links with no track set.
  RemapLinks([chainIndex](const TMetaDeviceLink& link) { return chainIndex >= 0 && link.TrackValue() == chainIndex; },
             [&](TMetaDeviceLink& link, int effect) {
               if (effect >= range.Min() && effect <= range.Max()) {
                 link.Remap(link.TrackValue(), effect + delta, link.ParameterValue());
               }
             });
}

// Works as OnDeviceRemoved does, but for the chain given by index.
void TMetaDevice::OnChainDeviceRemoved(int chainIndex, int index) {
  RemapLinks([chainIndex](const TMetaDeviceLink& link) { return chainIndex >= 0 && link.TrackValue() == chainIndex; },
             [&](TMetaDeviceLink& link, int effect) {
               if (effect == index) {
                 link.Remap(link.TrackValue(), -1, -1);
               }
             });
}

void TMetaDevice::OnChainDevicesSwapped(int chainIndex, int first, int second) {
  RemapLinks([chainIndex](const TMetaDeviceLink& link) { return chainIndex >= 0 && link.TrackValue() == chainIndex; },
             [&](TMetaDeviceLink& link, int effect) {
               if (effect == first || effect == second) {
                 // Effect positions are exchanged within the chain; track and parameter stay as
                 // they were.
                 link.Remap(link.TrackValue(), effect == first ? second : first, link.ParameterValue());
               }
               link.ResetDisplayValues();
             });
}
