#pragma once

// TJackTransport: the per-instance agent of the "Jack Transport" clock source, an observer in
// the GUI role without state of its own. Created and destroyed by the player module.

#include "base/globals/Singleton.h"
#include "player/PlayerGlobalStorageSlots.h"
#include "document/Observer.h"

class TJackTransport : public TSingleton<TJackTransport>, public TObserver {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotJackTransport;

  TJackTransport();
};
