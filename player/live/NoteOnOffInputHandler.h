#pragma once

// TNoteOnOffInputHandler: the per-instance live input handler that takes notes and controllers
// from the host, the keyboards and the OSC handlers to the instruments. The player module
// creates it at the instance's start-up and deletes it at finalisation; the engine hands it
// each line and tick. This form handles no input yet.

#include "base/core/Singleton.h"
#include "player/PlayerGlobalStorageSlots.h"

class TNoteOnOffInputHandler : public TSingleton<TNoteOnOffInputHandler> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotNoteOnOffInputHandler;

  TNoteOnOffInputHandler() = default;
  ~TNoteOnOffInputHandler() override = default;

  // Audio thread: the live input's work at a line start and at each tick.
  void ProcessLine(int line, bool playing) {}
  void ProcessTickGlides(int tick) {}
};
