#pragma once

// TPlayerNoteInput: the live note input (TNoteOnOffInputHandler, player/live/NoteOnOffInputHandler.h)
// as the song side below it plays through it: the MIDI that an instrument's plug-in sends out,
// played on as live input of the instrument it routes to, and the notes of an OSC client. The
// handler derives from it and registers itself in its instance's slot while it lives; until then
// Instance() answers null and those notes go nowhere.
//
//   if (TPlayerNoteInput* input = TPlayerNoteInput::Instance()) {
//     input->PostNoteOn(instrument, track, -1, note, velocity, flags, source, frameOffset);
//   }
//
// Arguments as the handler takes them: instrument and track (-1 the selected ones), the event's
// values, the flag word, the source (kSource...) and the sample offset in the current block.
//
// Threads: posting from any thread (the event travels to the audio thread as a command);
// ProcessNoteOn and ProcessNoteOff on the audio thread.

#include "model/hooks/HookSlots.h"
#include "player/PlayerGlobalStorageSlots.h"

#include <cstdint>

class TPlayerNoteInput : public TRegisteredHook<TPlayerNoteInput, kGlobalStorageSlotPlayerNoteInput> {
public:
  // The flag word of an OSC client's notes.
  static constexpr uint32_t kOscFlags = 0x77B;
  // The sources: external MIDI and OSC, an editor, an instrument's own input routing.
  static constexpr int kSourceExternal = 0;
  static constexpr int kSourceEditor = 1;
  static constexpr int kSourceInstrument = 2;

  // ---- posting (any thread)
  virtual void PostNoteOn(int instrument, int track, int sample, int note, int velocity, uint32_t flags, int source,
                          int sampleOffset) = 0;
  virtual void PostNoteOff(int instrument, int track, int note, uint32_t flags, int source, int sampleOffset) = 0;
  virtual void PostAftertouch(int instrument, int track, int note, int value, uint32_t flags, int source,
                              int sampleOffset) = 0;
  virtual void PostController(int instrument, int track, int controller, int value, uint32_t flags, int source,
                              int sampleOffset) = 0;
  virtual void PostChannelPressure(int instrument, int track, int value, uint32_t flags, int source,
                                   int sampleOffset) = 0;
  virtual void PostProgramChange(int instrument, int track, int program, uint32_t flags, int source,
                                 int sampleOffset) = 0;
  virtual void PostPitchBend(int instrument, int track, int leastSignificant, int mostSignificant, uint32_t flags,
                             int source, int sampleOffset) = 0;

  // ---- processing (audio thread)
  virtual void ProcessNoteOn(int instrument, int track, int sample, int note, int velocity, uint32_t flags,
                             int source) = 0;
  virtual void ProcessNoteOff(int instrument, int track, int note, uint32_t flags, int source) = 0;

protected:
  TPlayerNoteInput() = default;
  TPlayerNoteInput(const TPlayerNoteInput&) = default;
  TPlayerNoteInput& operator=(const TPlayerNoteInput&) = default;
  // Never deleted through the interface.
  ~TPlayerNoteInput() = default;
};
