#include "player/PlayerSongEngine.h"

#include "base/core/GlobalStorage.h"
#include "player/PlayerGlobalStorageSlots.h"

TPlayerSongEngine* TPlayerSongEngine::Instance() {
  return static_cast<TPlayerSongEngine*>(GetGlobalStorageSlot(kGlobalStorageSlotPlayerEngine));
}
