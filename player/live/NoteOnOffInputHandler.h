#pragma once

// TNoteOnOffInputHandler: the per-instance live input handler that takes notes and controllers
// from the host, the keyboards and the OSC handlers to the instruments. The player module
// creates it at the instance's start-up and deletes it at finalisation; the engine hands it
// each line and tick. This form handles no input yet: the posting operations, which any
// thread may call, take their events and drop them.
//
// Arguments of the posting operations: instrument and track (-1 the selected ones), the
// event's values, the option flags, the source (0 external MIDI, 1 an editor, 2 an
// instrument's own input routing) and the sample offset in the current block.

#include "base/core/Singleton.h"
#include "player/PlayerGlobalStorageSlots.h"

#include <cstdint>

class TNoteOnOffInputHandler : public TSingleton<TNoteOnOffInputHandler> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotNoteOnOffInputHandler;

  TNoteOnOffInputHandler() = default;
  ~TNoteOnOffInputHandler() override = default;

  // Audio thread: the live input's work at a line start and at each tick.
  void ProcessLine(int line, bool playing) {}
  void ProcessTickGlides(int tick) {}
  // Audio thread, when the engine stops all notes: every sounding live note is forgotten (the
  // editors hear of the notes that did not come from an instrument's own input routing), and
  // the pending raw sample trigger stops, glide steps and held phrases are dropped. This form
  // keeps no notes, so nothing sounds.
  virtual void ReleaseSoundingNotes() {}

  virtual void PostNoteOn(int instrument, int track, int sample, int note, int velocity, uint32_t flags,
                          int source, int sampleOffset) {}
  virtual void PostNoteOff(int instrument, int track, int note, uint32_t flags, int source, int sampleOffset) {}
  virtual void PostAftertouch(int instrument, int track, int note, int value, uint32_t flags, int source,
                              int sampleOffset) {}
  virtual void PostController(int instrument, int track, int controller, int value, uint32_t flags, int source,
                              int sampleOffset) {}
  virtual void PostChannelPressure(int instrument, int track, int value, uint32_t flags, int source,
                                   int sampleOffset) {}
  virtual void PostProgramChange(int instrument, int track, int program, uint32_t flags, int source,
                                 int sampleOffset) {}
  virtual void PostPitchBend(int instrument, int track, int leastSignificant, int mostSignificant, uint32_t flags,
                             int source, int sampleOffset) {}
};
