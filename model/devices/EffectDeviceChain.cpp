/*
 * Keeps index-based references between the chains of one place right while a chain's device list
 * changes. Each list callback asks ReferencedPlaceIndex first and stops if it is negative;
 * otherwise it tells the other chains and then calls this chain's own OnPlace hook. Where the
 * chain sits is read afresh from PlaceList on every query, so no place is cached. Preset files are
 * loaded and saved inside WithPlaceSelected, and whole chains are taken in device by device
 * through InsertDevice.
 */
#include "model/devices/EffectDeviceChain.h"

#include "base/files/Path.h"
#include "base/threads/ThreadCommunicator.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/devices/PresetLibraries.h"
#include "model/SongContext.h"
#include "model/hooks/DocumentFilesHook.h"
#include "model/hooks/FileHandlerHook.h"

namespace {

TString EffectChainsFolderName() { return TString(u"Effect Chains"); }

void ForgetSongMidiMappings(const TEffectDeviceChain& chain, TFilterDevice& device) {
  if (const TSongContext* song = OwningSongContext(chain)) {
    song->ForgetMidiMappingsOf(device);
  }
}

}  // namespace

TPresetKind TEffectDeviceChain::PresetKind() const {
  return {.typeName = TString(u"Effect Chain"), .folder = EffectChainsFolderName(),
          .factoryFolders = TPresetKind::kFactoryAndInstalledLibraries, .fileFilter = TString(u"*.xkvt"),
          .fileHandlerKind = TFileHandlerHook::kFileKindEffectChain};
}

const TString& TEffectDeviceChain::EffectsPath() {
  // Allocated on first use and never freed, so the returned reference stays valid even while other
  // statics are destroyed at exit.
  static const TString* const path = new TString(u"Audio/Effects");
  return *path;
}

bool TEffectDeviceChain::AcceptsDevice(const TFilterDevice* device) const {
  // The order matters: TakesEffect gets a reference, so null must be ruled out first, and it sees
  // only registered kinds.
  return device && IsDeviceKindRegistered(*device, EffectsPath()) && TakesEffect(*device);
}

bool TEffectDeviceChain::LoadPreset(const TString& path) {
  return WithPlaceSelected([&] {
    return LoadFileThroughHandler(ExtractDirectory(path), ExtractFileName(path),
                                  TFileHandlerHook::kFileKindEffectChain, 0, false, ChainPlace() == kChainPlaceTrack);
  });
}

bool TEffectDeviceChain::SavePreset(const TString& path) {
  return WithPlaceSelected([&] { return SaveDeviceChainFileThroughHook(*this, path); });
}

int TEffectDeviceChain::PlaceIndex() const {
  const TPlaceList place = PlaceList();
  return place.mpList ? place.mpList->IndexOf(place.mpEntry) : -1;
}

int TEffectDeviceChain::PlaceChainCount() const {
  const TPlaceList place = PlaceList();
  return place.mpList ? place.mpList->Count() : 0;
}

TObservable* TEffectDeviceChain::PlaceListObservable() const {
  const TPlaceList place = PlaceList();
  return place.mpList ? &place.mpList->GetAddedRemovedOrSwappedObservable() : nullptr;
}

TObservable* TEffectDeviceChain::PlaceNamesObservable() const { return PlaceList().mpNamesChanged; }

void TEffectDeviceChain::AppendDevicesFrom(TFilterDeviceContainer* source) {
  const TQueueFlushHold hold(kThreadRoleGui);
  // How far the copies' links to each other move: the devices this chain holds after its
  // mixer, less the copies it refuses.
  int shift = DeviceCount() - 1;
  ForEachCopyOfDevices(*source, [this, source, &shift](TFilterDevice& copy) {
    if (!AcceptsDevice(&copy)) {
      --shift;
      return;
    }
    copy.OnMovedToOtherChain();
    copy.OnMovedToOtherInstrument();
    if (shift != 0) {
      copy.OnDevicesShifted(TRange<int>(0, source->DeviceCount()), shift);
    }
    PrepareMovedCopy(copy);
    InsertDevice(&copy, DeviceCount(), true);
  });
}

void TEffectDeviceChain::ReplaceDevicesWith(TFilterDeviceContainer* source) {
  const TQueueFlushHold hold(kThreadRoleGui);
  // Removes from the end, so index 0, the mixer's place, is never touched; a chain with one device
  // or none skips the loop.
  while (DeviceCount() > 1) {
    RemoveDevice(GetDevice(DeviceCount() - 1), true);
  }
  TFilterDevice* mixer = GetDevice(0);
  if (mixer && IsMixerDeviceType(mixer) && ResetsMixerOnReplace()) {
    mixer->InitParameters();
  }
  AppendDevicesFrom(source);
}

// ---- the list's changes

void TEffectDeviceChain::OnWillInsertDevice(TFilterDevice* device, int index) {
  ForgetSongMidiMappings(*this, *device);
}

void TEffectDeviceChain::PrepareDeviceFromClipboard(TFilterDevice* clipboardDevice, TFilterDevice* target) {
  ForgetSongMidiMappings(*this, *clipboardDevice);
}

template <class TTell>
void TEffectDeviceChain::TellOtherPlaceChains(TTell tell) const {
  for (int c = 0; c < PlaceChainCount(); ++c) {
    TFilterDeviceContainer* other = PlaceChainAt(c);
    // This chain is left out because its own references follow through the OnPlace hooks, called
    // after this loop.
    if (other && other != this) {
      tell(*other);
    }
  }
}

void TEffectDeviceChain::OnDeviceInserted(TFilterDevice* device, int index) {
  const int place = ReferencedPlaceIndex();
  const int last = DeviceCount() - 1;
  // The count already includes the new device, so index == last means it was appended and no older
  // device moved.
  if (place < 0 || index == last) {
    return;
  }
  // Inserted at 1 into a chain that now holds four, the devices formerly at 1 and 2 stand at 2 and
  // 3, hence the delta of 1.
  const TRange<int> moved(index, last);
  TellOtherPlaceChains([&](TFilterDeviceContainer& other) { other.BroadcastChainDevicesShifted(place, moved, 1); });
  OnPlaceDevicesShifted(place, moved, 1);
}

void TEffectDeviceChain::OnWillRemoveDevice(TFilterDevice* device, int index) {
  const int place = ReferencedPlaceIndex();
  if (place < 0) {
    return;
  }
  TellOtherPlaceChains([&](TFilterDeviceContainer& other) { other.BroadcastChainDeviceRemoved(place, index); });
  OnPlaceDeviceWillBeRemoved(place, index);
}

// Second half of a removal: OnWillRemoveDevice has announced the device that goes, and only the
// ones behind it move here. With index 1 of four removed, the devices at 2 and 3 become 1 and 2.
void TEffectDeviceChain::OnDeviceRemoved(TFilterDevice* device, int index) {
  const int place = ReferencedPlaceIndex();
  if (place < 0) {
    return;
  }
  // In the indices before the removal; also when the last device went.
  const TRange<int> moved(index, DeviceCount());
  TellOtherPlaceChains([&](TFilterDeviceContainer& other) { other.BroadcastChainDevicesShifted(place, moved, -1); });
  OnPlaceDevicesShifted(place, moved, -1);
}

void TEffectDeviceChain::OnDevicesSwapped(TFilterDevice* first, TFilterDevice* second) {
  const int place = ReferencedPlaceIndex();
  if (place < 0) {
    return;
  }
  // Read before or after the swap, the two indices form the same pair; only their order differs.
  const int a = IndexOfDevice(first);
  const int b = IndexOfDevice(second);
  TellOtherPlaceChains([&](TFilterDeviceContainer& other) { other.BroadcastChainDevicesSwapped(place, a, b); });
  OnPlaceDevicesSwapped(place, a, b);
}
