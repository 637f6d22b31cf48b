#pragma once

// TKorvaneTrackDspsFactory: the native device registry of one plug-in instance. A run
// announces every bound native kind (NativeDeviceBindings.h) to the device factory under
// "Audio/Effects/Native", in table order, with its names, group, visibility and the user's
// favourites from the native device preferences; registers each document class that the class
// registry does not know yet; and, on the first run only, logs "Registering native DSP
// effects..." and hands the audio creators to the audio device factory. View creators go to the
// view layer's hook on the first run and, for views bound after it, on the next run: each
// creator is handed once. The Rodudi and Splitter kinds list their presets beside them, so a
// change of their user presets (or of presets of unknown class) runs the registration again;
// later runs only replace the descriptions.
//
// The registry is also the rename and favourite handler of the device factory for native
// kinds: both edit the favourite entries of the preferences, the factory then updates its own
// copy. Native kinds have no visibility handler: their visibility is always the table's.
//
// The preset-change broadcast is process-wide; each registry runs again inside its own
// instance's storage. GUI thread throughout. An exhausted memory passes out of every operation
// as TOutOfMemoryException; a run that fails leaves the device factory as it was.

#include "base/globals/Singleton.h"
#include "devices/DevicesGlobalStorageSlots.h"
#include "document/Observer.h"
#include "model/devices/DeviceDescription.h"

#include "devices/native/NativeDeviceTable.h"
#include "devices/native/NativeDeviceViewCreatorsHook.h"

#include <array>
#include <cstdint>

class TObservable;

// The observer base comes first: notifiers are member functions bound through it.
class TKorvaneTrackDspsFactory : public TObserver, public TSingleton<TKorvaneTrackDspsFactory> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotKorvaneTrackDspsFactory;

  // The device factory must exist.
  TKorvaneTrackDspsFactory();

  void RegisterNativeDevices();
  bool DevicesRegistered() const { return mDevicesRegistered; }

  // The device factory's handlers for "Audio/Effects/Native". Rename: stores the new name as
  // the favourite name of the kind's own favourite entry (which name is asked is not looked
  // at); false when the kind has none. Favourite: adds an entry (false when a matching one
  // exists) or removes the first matching one (false when none); an entry matches with the
  // kind's device name, the preset's name and the preset's library or an empty library.
  static bool OnNativeDeviceRename(const TDeviceDescription& description, int which, const TString& newName);
  static bool OnNativeDeviceFavorite(const TDeviceDescription& description, bool add, const TString& displayName,
                                     const TDeviceKey& presetKey);

private:
  void OnPresetsChanged(TObservable* sender, int code);

  bool mDevicesRegistered = false;
  int32_t mStorageIndex;
  // The view creator each row's kind last handed to the view layer.
  std::array<TNativeDeviceViewCreator, kNativeDeviceKindCount> mHandedViewCreators{};
};
