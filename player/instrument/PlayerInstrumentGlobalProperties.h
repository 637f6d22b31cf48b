#pragma once

// TPlayerInstrumentGlobalProperties: the audio copies of an instrument's global properties
// and its macros.
//
// This form has no macro mappings yet; the volume factor and global transpose are plain values
// its owner sets, and no note is retuned.

class TPlayerInstrumentGlobalProperties {
public:
  // True when any macro has a parameter mapping.
  bool HasMacroMappings() const { return false; }
  // Applies and clears the pending value changes of every macro's mappings.
  void ApplyPendingMappings() {}
  // The retuning of a note that plays `semitones` above the sample's pitch, in semitones.
  double TuningOffset(int note, double semitones) const { return 0.0; }

  // A linear factor.
  float mVolume = 1.0f;
  // Semitones.
  int mTranspose = 0;
};
