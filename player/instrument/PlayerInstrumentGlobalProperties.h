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
};
