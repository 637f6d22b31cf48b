#include "model/tracks/TrackFilterDeviceChain.h"

#include "base/files/Path.h"
#include "base/text/TextOrdering.h"
#include "base/threads/ThreadCommunicator.h"
#include "document/DocumentTypeRegistry.h"
#include "model/SongContext.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MidiMapping.h"
#include "model/devices/PresetLibraries.h"
#include "model/hooks/DocumentFilesHook.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/tracks/GroupTrackMixerDevice.h"
#include "model/tracks/MasterTrackMixerDevice.h"
#include "model/tracks/SendTrackMixerDevice.h"
#include "model/tracks/TrackChainOwner.h"
#include "model/tracks/TrackMixerDevice.h"
#include "model/tracks/TrackSongContext.h"

#include <algorithm>

namespace {

const TString& TrackChainDevicePath() {
  static const TString* const path = new TString(u"Audio/Effects");
  return *path;
}

// The song's selected track is the chain's own for the time of the scope.
class TSelectedTrackScope {
public:
  TSelectedTrackScope(TSongContext& song, int track) : mSong(song), mSelected(song.SelectedTrackIndex()) {
    mSong.SetSelectedTrackIndex(track);
  }
  ~TSelectedTrackScope() { mSong.SetSelectedTrackIndex(mSelected); }
  TSelectedTrackScope(const TSelectedTrackScope&) = delete;
  TSelectedTrackScope& operator=(const TSelectedTrackScope&) = delete;

private:
  TSongContext& mSong;
  int mSelected;
};

}  // namespace

TTrackFilterDeviceChain::TTrackFilterDeviceChain() {
  InitTypeName();
  Devices().SetAllowedClasses(ChainDeviceClassNames(
      TrackChainDevicePath(), {StoredClassNameOf<TTrackMixerDevice>(), StoredClassNameOf<TMasterTrackMixerDevice>(),
                               StoredClassNameOf<TSendTrackMixerDevice>(), StoredClassNameOf<TGroupTrackMixerDevice>()}));
}

TTrackFilterDeviceChain::~TTrackFilterDeviceChain() = default;

int TTrackFilterDeviceChain::PlaceIndex() const {
  const TSongContext* song = OwningSongContext(*this);
  return song ? song->TrackList().IndexOf(GetParentNode()) : -1;
}

int TTrackFilterDeviceChain::PlaceChainCount() const {
  const TSongContext* song = OwningSongContext(*this);
  return song ? song->TrackList().Count() : 0;
}

TFilterDeviceContainer* TTrackFilterDeviceChain::PlaceChainAt(int index) const {
  const TSongContext* song = OwningSongContext(*this);
  return song ? song->TrackChainAt(index) : nullptr;
}

TObservable* TTrackFilterDeviceChain::PlaceListObservable() const {
  TSongContext* song = OwningSongContext(*this);
  return song ? &song->TrackList().GetAddedRemovedOrSwappedObservable() : nullptr;
}

TObservable* TTrackFilterDeviceChain::PlaceNamesObservable() const {
  TSongContext* song = OwningSongContext(*this);
  return song ? &song->TrackNameChangedObservable() : nullptr;
}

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
  return dynamic_cast<TTrackChainOwner*>(GetParentNode());
}

TTrackSongContext* TTrackFilterDeviceChain::Song() const { return OwningTrackSongContext(*this); }

// ---- presets

bool TTrackFilterDeviceChain::LoadPreset(const TString& path) {
  TTrackSongContext* song = Song();
  const TTrackChainOwner* track = Owner();
  if (!song || !track) {
    return false;
  }
  const TSelectedTrackScope selected(*song, track->ChainOwnerTrackIndex());
  return LoadFileThroughHandler(ExtractDirectory(path), ExtractFileName(path), TFileHandlerHook::kFileKindEffectChain,
                                0, false, true);
}

bool TTrackFilterDeviceChain::SavePreset(const TString& path) {
  TTrackSongContext* song = Song();
  const TTrackChainOwner* track = Owner();
  if (!song || !track) {
    return false;
  }
  const TSelectedTrackScope selected(*song, track->ChainOwnerTrackIndex());
  return SaveDeviceChainFileThroughHook(*this, path);
}

// ---- accepted devices

bool TTrackFilterDeviceChain::IsMixerDeviceType(const TFilterDevice* device) const {
  return dynamic_cast<const TTrackMixerDevice*>(device) != nullptr;
}

bool TTrackFilterDeviceChain::AcceptsDevice(const TFilterDevice* device) const {
  if (!device || !IsDeviceKindRegistered(*device, TrackChainDevicePath())) {
    return false;
  }
  const TTrackChainOwner* track = Owner();
  return !track || track->ChainOwnerHostsDevice(*device);
}

// ---- MIDI mappings

void TTrackFilterDeviceChain::RemoveDuplicateMidiMappings(TFilterDevice& device) const {
  if (const TTrackSongContext* song = Song()) {
    song->ForgetMidiMappingsOf(device);
  }
}

void TTrackFilterDeviceChain::OnWillInsertDevice(TFilterDevice* device, int index) {
  RemoveDuplicateMidiMappings(*device);
}

void TTrackFilterDeviceChain::PrepareDeviceFromClipboard(TFilterDevice* clipboardDevice, TFilterDevice* target) {
  RemoveDuplicateMidiMappings(*clipboardDevice);
}

// ---- references to this track's devices

template <class TTell>
void TTrackFilterDeviceChain::TellOtherTracksDevices(TTell tell) const {
  const TTrackSongContext* song = Song();
  for (int t = 0; song && t < song->TrackList().Count(); ++t) {
    TFilterDeviceContainer& other = *song->TrackChainAt(t);
    if (&other != this) {
      tell(other);
    }
  }
}

void TTrackFilterDeviceChain::OnDeviceInserted(TFilterDevice* device, int index) {
  TTrackSongContext* song = Song();
  const TTrackChainOwner* track = Owner();
  const int last = DeviceCount() - 1;
  if (!song || !track || index == last) {
    return;
  }
  const int t = track->ChainOwnerTrackIndex();
  const TRange<int> moved(index, last);
  TellOtherTracksDevices(
      [&](TFilterDeviceContainer& other) { other.BroadcastChainDevicesShifted(t, moved, 1); });
  song->OnTrackDeviceInserted(t, index, last);
}

void TTrackFilterDeviceChain::OnWillRemoveDevice(TFilterDevice* device, int index) {
  TTrackSongContext* song = Song();
  const TTrackChainOwner* track = Owner();
  if (!song || !track) {
    return;
  }
  const int t = track->ChainOwnerTrackIndex();
  TellOtherTracksDevices([&](TFilterDeviceContainer& other) { other.BroadcastChainDeviceRemoved(t, index); });
  song->OnTrackDeviceWillBeRemoved(t, index);
}

void TTrackFilterDeviceChain::OnDeviceRemoved(TFilterDevice* device, int index) {
  TTrackSongContext* song = Song();
  const TTrackChainOwner* track = Owner();
  const int count = DeviceCount();
  if (!song || !track || index == count) {
    return;
  }
  const int t = track->ChainOwnerTrackIndex();
  // In the indices before the removal.
  const TRange<int> moved(index, count);
  TellOtherTracksDevices(
      [&](TFilterDeviceContainer& other) { other.BroadcastChainDevicesShifted(t, moved, -1); });
  song->OnTrackDeviceRemoved(t, index, count);
}

void TTrackFilterDeviceChain::OnDevicesSwapped(TFilterDevice* first, TFilterDevice* second) {
  TTrackSongContext* song = Song();
  const TTrackChainOwner* track = Owner();
  if (!song || !track) {
    return;
  }
  const int t = track->ChainOwnerTrackIndex();
  const int a = IndexOfDevice(first);
  const int b = IndexOfDevice(second);
  TellOtherTracksDevices([&](TFilterDeviceContainer& other) { other.BroadcastChainDevicesSwapped(t, a, b); });
  song->OnTrackDevicesSwapped(t, a, b);
}

// ---- copies between chains

void TTrackFilterDeviceChain::ReplaceDevicesWith(TFilterDeviceContainer* source) {
  const TQueueFlushHold hold(kThreadRoleGui);
  while (DeviceCount() > 1) {
    RemoveDevice(GetDevice(DeviceCount() - 1), true);
  }
  const TTrackChainOwner* track = Owner();
  TFilterDevice* mixer = GetDevice(0);
  if (mixer && IsMixerDeviceType(mixer) && !(track && track->IsMasterChainOwner())) {
    mixer->InitParameters();
  }
  AppendDevicesFrom(source);
}
