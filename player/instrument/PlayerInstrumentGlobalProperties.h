#pragma once

// TPlayerInstrumentGlobalProperties: the audio copies of an instrument's global properties
// and its macros.
//
// This form has no macro mappings yet; the volume factor, global transpose and the MTS-ESP
// choice are plain values its owner sets, and the tuning map is the default equal temperament
// until its owner gives it a scale.

#include "formats/tuning/TuningTable.h"

class TPlayerInstrumentGlobalProperties {
public:
  // True when any macro has a parameter mapping.
  bool HasMacroMappings() const { return false; }
  // Applies and clears the pending value changes of every macro's mappings.
  void ApplyPendingMappings() {}
  // The semitone correction of a note played `steps` scale steps above it: the MTS-ESP
  // master's with MTS-ESP tuning on (0 without the client library or a master), else the
  // tuning map's, exactly 0 under the default map (which is then not read).
  double FractionalRetuning(int note, double steps) const;

  // A linear factor.
  float mVolume = 1.0f;
  // Semitones.
  int mTranspose = 0;
  bool mMtsEspTuning = false;
  TTuningTable mTuningMap;
};
