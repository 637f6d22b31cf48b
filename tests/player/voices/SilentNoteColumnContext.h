#pragma once

// The song side's outward paths of a note column for fakes: MIDI and plug-in paths that drop
// every message and hold no notes, and no instrument handling. A fake derives from it, answers
// the voice context and overrides the paths it records.

#include "player/voices/PlayerNoteColumnContext.h"

class TSilentNoteColumnContext : public TPlayerNoteColumnContext {
public:
  bool PitchEffectsCompatibility() const override { return false; }
  void MidiNoteOn(int, int, int, int, int, int, int, int, bool) override {}
  void MidiNoteOff(int, int, int, int, bool) override {}
  void MidiPolyAftertouch(int, int, int, int, int, int, int, int, bool) override {}
  void MidiController(int, int, int, int, int, int, int, bool) override {}
  void MidiChannelPressure(int, int, int, int, int, int, bool) override {}
  void MidiPitchBend(int, int, int, int, int, int, int, bool) override {}
  void MidiProgramChange(int, int, int, int, int, int, bool) override {}
  void PluginNoteOn(int, int, int, int, int, int, int, int, bool) override {}
  void PluginNoteOff(int, int, int, int, bool) override {}
  void PluginPolyAftertouch(int, int, int, int, int, int, int, int, bool) override {}
  void PluginController(int, int, int, int, int, int, int, bool) override {}
  void PluginChannelPressure(int, int, int, int, int, int, bool) override {}
  void PluginPitchBend(int, int, int, int, int, int, int, bool) override {}
  void PluginProgramChange(int, int, int, int, int, int, bool) override {}
  void InstrumentController(int, int, int, int, int, int, bool) override {}
  void InstrumentChannelPressure(int, int, int, int, int) override {}
  void InstrumentPitchBend(int, int, int, int, int, int) override {}
  void InstrumentProgramChange(int, int, int, int, int) override {}
  bool MidiSlotHoldsNote(int, int, int) const override { return false; }
  bool PluginSlotHoldsNote(int, int, int) const override { return false; }
};
