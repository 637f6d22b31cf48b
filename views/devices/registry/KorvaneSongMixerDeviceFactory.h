#pragma once

// TKorvaneSongMixerDeviceFactory: makes the fixed mixer devices at the start of track and
// sample effect chains known to the device view factory (their pre views, and the post views
// the chains show after their devices). Their audio devices come from the player's device
// factory, which knows them from its making (player/chains/MixerDspDeviceCreators.h).
//
//   TKorvaneSongMixerDeviceFactory::CreateInstance()->OnCreated();   // the API start-up
//
// The post view creator answers a view for track and sample mixer devices only. GUI thread
// only.

#include "app/events/GuiObject.h"
#include "base/globals/Singleton.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

class TKorvaneSongMixerDeviceFactory : public TSingleton<TKorvaneSongMixerDeviceFactory>, public TGuiObject {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotKorvaneSongMixerDeviceFactory;

  // Registers with the view factory when it exists.
  TKorvaneSongMixerDeviceFactory();
};
