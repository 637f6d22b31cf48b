#pragma once

// TMidiSyncAgent: the per-instance agent of the "MIDI Clock" clock source. It knows the
// instance's current player engine: the engine's creation gives it the new engine (and the
// previous one back when the creation fails), the engine's destruction takes it away when it
// still names that engine. This form holds the engine and receives no clock yet.
//
// Created and destroyed by the player module on the thread that sets up the instance; the
// engine is set there too.

#include "base/core/Singleton.h"
#include "player/PlayerGlobalStorageSlots.h"
#include "document/Observer.h"

class TPlayerEngine;

class TMidiSyncAgent : public TSingleton<TMidiSyncAgent>, public TObserver {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotMidiSyncAgent;

  TMidiSyncAgent();
  ~TMidiSyncAgent() override;

  TPlayerEngine* Engine() const { return mpEngine; }
  void SetEngine(TPlayerEngine* engine) { mpEngine = engine; }

private:
  TPlayerEngine* mpEngine = nullptr;
};
