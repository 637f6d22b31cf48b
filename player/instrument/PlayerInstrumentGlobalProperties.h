#pragma once

// TPlayerInstrumentGlobalProperties: the audio copies of an instrument's global properties
// and its macros.
//
// This form has no macro mappings yet; the volume factor, global transpose and the MTS-ESP
// choice are plain values its owner sets, and the tuning map is the default equal temperament
// until its owner gives it a scale.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"
#include "formats/tuning/TuningTable.h"

class TInstrumentGlobalProperties;
class TPlayerInstrument;
class TPlayerSong;

class TPlayerInstrumentGlobalProperties : public TAudioObject {
public:
  // Song and instrument may be null (properties mirrored outside a playing song).
  TPlayerInstrumentGlobalProperties(TPlayerSong* song, TPlayerInstrument* instrument,
                                    TInstrumentGlobalProperties* document);
  ~TPlayerInstrumentGlobalProperties() override;

  TInstrumentGlobalProperties& Document() const { return *mpDocument; }

  // True when any macro has a parameter mapping.
  bool HasMacroMappings() const { return false; }
  // Applies and clears the pending value changes of every macro's mappings.
  void ApplyPendingMappings() {}
  // The pitch bend, modulation wheel and channel pressure macros back at their default values.
  void ResetControllers();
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

private:
  TPtr<TInstrumentGlobalProperties> mpDocument;
  TPlayerSong* mpSong;
  TPlayerInstrument* mpInstrument;
};
