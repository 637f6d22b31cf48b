/*
 * Ties the general effect chain to the track that holds it and to the song around that track. The
 * overrides look up the parent node and the song afresh on each call and keep no pointer to
 * either, so their answers follow the chain's current place in the document. Queries have an
 * answer for a chain outside a track or song, while the handlers that pass reference changes on to
 * the song need one to be there.
 */
#include "model/tracks/TrackFilterDeviceChain.h"

#include "base/text/TextOrdering.h"
#include "document/DocumentTypeRegistry.h"
#include "model/SongContext.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MidiMapping.h"
#include "model/devices/PresetLibraries.h"
#include "model/tracks/GroupTrackMixerDevice.h"
#include "model/tracks/MasterTrackMixerDevice.h"
#include "model/tracks/SendTrackMixerDevice.h"
#include "model/tracks/TrackChainOwner.h"
#include "model/tracks/TrackMixerDevice.h"
#include "model/tracks/TrackSongContext.h"

#include <algorithm>

namespace {

}  // namespace

TTrackFilterDeviceChain::TTrackFilterDeviceChain() {
  InitTypeName();
  // The mixers are listed by name beside the effects, one class for each kind of track; a new
  // mixer class has to be added here too.
  Devices().SetAllowedClasses(ChainDeviceClassNames(
      EffectsPath(), {StoredClassNameOf<TTrackMixerDevice>(), StoredClassNameOf<TMasterTrackMixerDevice>(),
                               StoredClassNameOf<TSendTrackMixerDevice>(), StoredClassNameOf<TGroupTrackMixerDevice>()}));
}

TEffectDeviceChain::TPlaceList TTrackFilterDeviceChain::PlaceList() const {
  TSongContext* song = OwningSongContext(*this);
  if (!song) {
    return {};
  }
  return {.mpList = &song->TrackList(), .mpEntry = GetParentNode(), .mpNamesChanged = &song->TrackNameChangedObservable()};
}

TFilterDeviceContainer* TTrackFilterDeviceChain::PlaceChainAt(int index) const {
  const TSongContext* song = OwningSongContext(*this);
  return song ? song->TrackChainAt(index) : nullptr;
}

// The value and its owner node are set together: both are null outside a track.
TObservableBaseType<TString>* TTrackFilterDeviceChain::ChainNameValue(TDocumentNode*& owner) {
  TTrackChainOwner* track = Owner();
  owner = track ? GetParentNode() : nullptr;
  return track ? &track->ChainOwnerName() : nullptr;
}

TObservableBaseType<TColor>* TTrackFilterDeviceChain::ChainColorValue() {
  TTrackChainOwner* track = Owner();
  return track ? &track->ChainOwnerColor() : nullptr;
}

TTrackChainOwner* TTrackFilterDeviceChain::Owner() const {
  // A cross-cast, since the document node and TTrackChainOwner are unrelated bases of the track; a
  // null parent gives null.
  return dynamic_cast<TTrackChainOwner*>(GetParentNode());
}

TTrackSongContext* TTrackFilterDeviceChain::Song() const { return OwningTrackSongContext(*this); }

// ---- presets

bool TTrackFilterDeviceChain::WithPlaceSelected(const std::function<bool()>& step) {
  TTrackSongContext* song = Song();
  const TTrackChainOwner* track = Owner();
  if (!song || !track) {
    return false;
  }
  // The scope object lives until step has returned, so the step runs entirely with this track
  // selected. A false result can also mean that step never ran.
  const TSongTrackSelectionScope selected(*song, track->ChainOwnerTrackIndex());
  return step();
}

// ---- accepted devices

bool TTrackFilterDeviceChain::IsMixerDeviceType(const TFilterDevice* device) const {
  return dynamic_cast<const TTrackMixerDevice*>(device) != nullptr;
}

bool TTrackFilterDeviceChain::TakesEffect(const TFilterDevice& device) const {
  const TTrackChainOwner* track = Owner();
  // A chain that is not in a track yet refuses nothing here.
  return !track || track->ChainOwnerHostsDevice(device);
}

// ---- references to this track's devices

int TTrackFilterDeviceChain::ReferencedPlaceIndex() const {
  const TTrackChainOwner* track = Owner();
  return Song() && track ? track->ChainOwnerTrackIndex() : -1;
}

void TTrackFilterDeviceChain::OnDeviceRemoved(TFilterDevice* device, int index) {
  // The count is already the one after the removal: taking index 3 out of four devices leaves 3,
  // so the base is skipped, while taking out index 1 gives 1 against 3 and runs it.
  if (index != DeviceCount()) {
    TEffectDeviceChain::OnDeviceRemoved(device, index);
  }
}

void TTrackFilterDeviceChain::OnPlaceDevicesShifted(int place, const TRange<int>& moved, int delta) {
  // Only the sign of delta picks the notification; its size is not passed on. Song() is used
  // unchecked here and in the next two handlers, so they may run only for a chain within a song,
  // where ReferencedPlaceIndex is not the -1 of a missing song.
  if (delta > 0) {
    Song()->OnTrackDeviceInserted(place, moved.Min(), moved.Max());
  } else {
    Song()->OnTrackDeviceRemoved(place, moved.Min(), moved.Max());
  }
}

void TTrackFilterDeviceChain::OnPlaceDeviceWillBeRemoved(int place, int index) {
  Song()->OnTrackDeviceWillBeRemoved(place, index);
}

void TTrackFilterDeviceChain::OnPlaceDevicesSwapped(int place, int first, int second) {
  Song()->OnTrackDevicesSwapped(place, first, second);
}

// ---- copies between chains

bool TTrackFilterDeviceChain::ResetsMixerOnReplace() const {
  // Without a track the answer is true, as for any track but the master.
  const TTrackChainOwner* track = Owner();
  return !(track && track->IsMasterChainOwner());
}
