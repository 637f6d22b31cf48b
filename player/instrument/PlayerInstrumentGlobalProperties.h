#pragma once

// TPlayerInstrumentGlobalProperties: the audio copies of an instrument's global properties
// and its macros.
//
// This form has no macro mappings yet.

class TPlayerInstrumentGlobalProperties {
public:
  // True when any macro has a parameter mapping.
  bool HasMacroMappings() const { return false; }
  // Applies and clears the pending value changes of every macro's mappings.
  void ApplyPendingMappings() {}

  // The instrument's volume as a factor and its global transpose in semitones. This form keeps
  // them as set (1 and 0 until the document's copies arrive).
  float mVolumeFactor = 1.0f;
  int mGlobalTranspose = 0;
};
