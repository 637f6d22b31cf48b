/*
 * Looks up the player engine in its global storage slot; with no engine there, the setting-up
 * question is answered false.
 */
#include "player/PlayerSongEngine.h"

#include "base/globals/GlobalStorage.h"
#include "player/PlayerGlobalStorageSlots.h"

TPlayerSongEngine* TPlayerSongEngine::Instance() {
  return static_cast<TPlayerSongEngine*>(GetGlobalStorageSlot(kGlobalStorageSlotPlayerEngine));
}

bool IsPlayerEngineSettingUp() {
  const TPlayerSongEngine* engine = TPlayerSongEngine::Instance();
  return engine && engine->IsSettingUp();
}
