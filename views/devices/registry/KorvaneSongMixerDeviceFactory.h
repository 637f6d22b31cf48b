#pragma once

// TKorvaneSongMixerDeviceFactory: makes the fixed mixer devices at the start of track and
// sample effect chains known to the audio device factory (their audio devices) and the device
// view factory (their pre views, and the post views the chains show after their devices).
//
//   TKorvaneSongMixerDeviceFactory::CreateInstance()->OnCreated();   // the API start-up
//
// The post view creator answers a view for track and sample mixer devices only. GUI thread
// only.

#include "app/events/GuiObject.h"
#include "base/globals/Singleton.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

class TDspDevice;
class TFilterDevice;

class TKorvaneSongMixerDeviceFactory : public TSingleton<TKorvaneSongMixerDeviceFactory>, public TGuiObject {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotKorvaneSongMixerDeviceFactory;

  // Registers with the audio device and view factories that exist.
  TKorvaneSongMixerDeviceFactory();
  ~TKorvaneSongMixerDeviceFactory() override;

  // The audio device of a mixer document of exactly the named kind; null for any other.
  static TDspDevice* CreateTrackMixerDspDevice(TFilterDevice* document, int flag);
  static TDspDevice* CreateGroupTrackMixerDspDevice(TFilterDevice* document, int flag);
  static TDspDevice* CreateMasterTrackMixerDspDevice(TFilterDevice* document, int flag);
  static TDspDevice* CreateSendTrackMixerDspDevice(TFilterDevice* document, int flag);
  static TDspDevice* CreateSampleMixerDspDevice(TFilterDevice* document, int flag);
};
