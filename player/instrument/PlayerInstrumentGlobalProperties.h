#pragma once

// TPlayerInstrumentGlobalProperties: the audio copies of an instrument's global properties:
// volume, transpose, the tuning choice and map, the live input's scale, quantisation,
// monophony and glide, and the instrument's eleven macros (eight plus pitch bend, modulation
// wheel and channel pressure). It applies the MIDI control changes the instrument handles
// itself and answers the tuning queries of tuned voices.
//
// The mirrored values follow their documents (TAudioValue); control changes write the
// documents, so a change reaches the document's observers and comes back into the mirror.
// A changed volume or transpose makes the song refresh the instrument's voices (a transpose
// as a pitch change); a changed tuning list rebuilds the tuning map.
//
// The macros keep the normalised value (0 … 1) of their last change and the delay it came
// with; the voices and mappings they drive read them.
//
// Audio role, except construction and destruction.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"
#include "dsp/audio/AudioValue.h"
#include "formats/tuning/TuningTable.h"
#include "player/engine/RelaxedAtomic.h"

#include <array>

class TInstrumentGlobalProperties;
class TInstrumentMacroParameter;
class TObservable;
class TPlayerInstrument;
class TPlayerSong;

class TPlayerInstrumentGlobalProperties : public TAudioObject {
public:
  static constexpr int kMacroCount = 8;

  // Song and instrument may be null (properties mirrored outside a playing song).
  TPlayerInstrumentGlobalProperties(TPlayerSong* song, TPlayerInstrument* instrument,
                                    TInstrumentGlobalProperties* document);
  ~TPlayerInstrumentGlobalProperties() override;

  TInstrumentGlobalProperties& Document() const { return *mpDocument; }

  // One macro's audio side.
  class TMacro {
  public:
    // Normalised 0 … 1.
    float Value() const { return mValue; }
    // 1/256 line; -1 "now".
    int Delay() const { return mDelay; }
    void SetValueWithDelay(float value, int delay) {
      mValue = value;
      mDelay = delay;
    }
    TInstrumentMacroParameter* Parameter() const { return mpParameter; }

  private:
    friend class TPlayerInstrumentGlobalProperties;
    TRelaxedAtomic<float> mValue{0.0f};
    int mDelay = -1;
    TInstrumentMacroParameter* mpParameter = nullptr;
  };

  // 0 … 7 the macros, -1 pitch bend, -2 modulation wheel, -3 channel pressure; null for any
  // other index.
  TMacro* MacroAt(int index);
  TMacro& PitchbendMacro() { return mPitchbendMacro; }
  TMacro& ModulationWheelMacro() { return mModulationWheelMacro; }
  TMacro& ChannelPressureMacro() { return mChannelPressureMacro; }

  // A MIDI control change for the instrument's own handling (value 0 … 127, delay in 1/256
  // line). Ignored for a phrase column other than -1 and while the instrument plays a hosted
  // plug-in or sends to a MIDI device. 1 modulation wheel, 5 glide (× 255 / 127), 7 volume,
  // 9 quantisation (up to 3), 14 scale key (up to 11), 15 scale (up to 35), 70 … 77 the eight
  // macros, 121 controllers reset, 123 all notes of the track off (`compensate` as the song's
  // stop takes it), 126 and 127 monophonic on and off; others are ignored. Audio thread;
  // allocates nothing.
  void HandleControlChange(int track, int phraseColumn, int controller, int value, int delay,
                           bool compensate = false);

  // True when any of the eleven macros has a parameter mapping.
  bool HasMacroMappings() const { return mMacrosMapped; }
  void UpdateMacrosMapped();
  // Applies and clears the pending value changes of every macro's mappings.
  void ApplyPendingMappings() {}
  // The pitch bend, modulation wheel and channel pressure macros back at their default values.
  void ResetControllers();
  // The semitone correction of a note played `steps` scale steps above it: the MTS-ESP
  // master's with MTS-ESP tuning on (0 without the client library or a master), else the
  // tuning map's, exactly 0 under the default map (which is then not read).
  double FractionalRetuning(int note, double steps) const;

  // A linear factor.
  TAudioValue<float> mVolume;
  // Semitones.
  TAudioValue<int> mTranspose;
  TAudioValue<bool> mMtsEspTuning;
  // The default equal temperament until the document's tuning list holds ratios.
  TTuningTable mTuningMap;
  // TNoteScale::TScaleType (0 none) and key (0 … 11).
  TAudioValue<int> mScale;
  TAudioValue<int> mScaleKey;
  // TAudioTypes::TTransportQuantizationMode: 0 none, 1 line, 2 beat, 3 bar.
  TAudioValue<int> mQuantize;
  TAudioValue<bool> mMonophonic;
  // 0 … 255; 0 no glide.
  TAudioValue<int> mMonophonicGlide;

private:
  void RebuildTuningMap();
  void OnVolumeChanged(TObservable* sender, int code);
  void OnTransposeChanged(TObservable* sender, int code);
  void OnTuningChanged(TObservable* sender, int code);
  void OnMappingsChanged(TObservable* sender, int code);

  TMacro mPitchbendMacro;
  TMacro mModulationWheelMacro;
  TMacro mChannelPressureMacro;
  std::array<TMacro, kMacroCount> mMacros;
  bool mMacrosMapped = false;
  TPtr<TInstrumentGlobalProperties> mpDocument;
  TPlayerSong* mpSong;
  TPlayerInstrument* mpInstrument;
};
