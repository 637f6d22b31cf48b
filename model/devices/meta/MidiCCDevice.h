#pragma once

// TMidiCCDevice ("*Instr. MIDI-CC"): the old, control-change-only instrument MIDI device: 14
// slots, each a parameter 0 .. 127 whose value goes out as a control change with the slot's
// controller number (-1 disables the slot) to the linked instrument's MIDI output and hosted
// plug-in. The instrument is the one that owns the outermost chain (a sample effect chain),
// else the song instrument at mLinkedInstrument. It produces no audio.
//
// Saved members after "IsActive", per slot i: "ControllerValue<i>", "ControllerNumber<i>",
// "ControllerName<i>"; then "LinkedInstrument" and "VisiblePages". Preset files omit only the
// link. Loading clears every name first, so a name missing from the file loads empty.
//
// Old binary chunks: the device chunk (an optional "MidiCCDevice_00" tag and active byte, the
// linked instrument, then name, number and value of slots 0 .. 3) and the extras chunk (22
// header bytes, visible pages, linked instrument, then name and number of all 14 slots). Each
// field is applied as it is read, so a chunk cut short keeps what came before; both end by
// naming the slots. GUI thread.

#include "model/devices/meta/MidiControllerSlotsDevice.h"

#include <array>

class TFilterDeviceParameter;

class TMidiCCDevice : public TMidiControllerSlotsDevice<14> {
public:

  // "*Instr. MIDI-CC".
  static TString DisplayName();
  // The controller number and value each slot holds by default, which the full resend skips.
  static int BuiltInNumber(int slot);
  static int BuiltInValue(int slot);

  TMidiCCDevice();

  TFilterDeviceParameter& ControllerValue(int slot) const { return *mControllerValues[static_cast<std::size_t>(slot)]; }

  // "Disabled" for number -1, else "CC <number>" and " (<name>)" for a name that is not empty.
  void UpdateParameterNames();

  // ---- document and device hooks
  // Link 0, every slot disabled and "Untitled"; values and pages stay.
  void ResetPropertiesToDefaults() override;
  void ReadLegacyChunk(TFile& file) override;
  void ReadLegacyExtrasChunk(TFile& file) override;

private:
  void OnSlotChanged(TObservable* sender, int code) override;
  // Name, number (and value) of one slot from an old chunk.
  void ReadLegacySlot(TFile& file, int slot, bool withValue);

  std::array<TPtr<TFilterDeviceParameter>, kSlotCount> mControllerValues;
};
