#pragma once

// TPlayerInstrumentGlobalProperties: the audio copies of an instrument's global properties
// and its macros.
//
// This form has no macro mappings yet; the volume factor, global transpose, the MTS-ESP
// choice and the live input's settings (quantisation, scale, monophony and glide) are plain
// values its owner sets, the three controller macros keep only their value and the delay it
// was set with, and the tuning map is the default equal temperament until its owner gives it
// a scale.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"
#include "formats/tuning/TuningTable.h"
#include "player/engine/RelaxedAtomic.h"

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

  // A MIDI controller for the instrument's own handling: only channel -1 and only when the
  // instrument plays neither a plug-in nor an active MIDI output. 1 modulation wheel, 5 glide,
  // 7 volume, 9 quantisation (up to 3), 14 scale key (up to 11), 15 scale (up to 35), 123 all
  // notes off on the track, 126 and 127 monophonic on and off; this form ignores the others.
  // Audio thread.
  void HandleController(int track, int channel, int controller, int value, int delay, bool compensate);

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

  // A controller macro's normalised value (0 … 1), read by the voices it modulates, and the
  // delay (1/256 of a line) of its last change.
  struct TMacro {
    TRelaxedAtomic<float> mValue{0.0f};
    int mDelay = 0;
  };
  // Sets the macro's value with the delay in force.
  void SetMacroValue(TMacro& macro, float value, int delay) {
    macro.mValue = value;
    macro.mDelay = delay;
  }
  TMacro mPitchbendMacro;
  TMacro mModulationWheelMacro;
  TMacro mChannelPressureMacro;

  // A linear factor.
  float mVolume = 1.0f;
  // TAudioTypes::TTransportQuantizationMode: 0 none, 1 line, 2 beat, 3 bar.
  int mQuantize = 0;
  // TNoteScale::TScaleType (0 none) and key (0 … 11).
  int mScale = 0;
  int mScaleKey = 0;
  bool mMonophonic = false;
  // 0 … 255; 0 no glide.
  int mMonophonicGlide = 0;
  // Semitones.
  int mTranspose = 0;
  bool mMtsEspTuning = false;
  TTuningTable mTuningMap;

private:
  TPtr<TInstrumentGlobalProperties> mpDocument;
  TPlayerSong* mpSong;
  TPlayerInstrument* mpInstrument;
};
