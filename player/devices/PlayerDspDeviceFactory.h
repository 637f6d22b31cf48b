#pragma once

// TPlayerDspDeviceFactory: the per-instance singleton that builds the audio side of devices.
// The player module creates it at the instance's start-up and deletes it at finalisation.
// This form builds nothing yet.

#include "base/core/Singleton.h"
#include "player/PlayerGlobalStorageSlots.h"

class TPlayerDspDeviceFactory : public TSingleton<TPlayerDspDeviceFactory> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotPlayerDspDeviceFactory;

  TPlayerDspDeviceFactory() = default;
  ~TPlayerDspDeviceFactory() override = default;
};
