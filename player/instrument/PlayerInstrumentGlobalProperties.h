#pragma once

// TPlayerInstrumentGlobalProperties: the audio copies of an instrument's global properties
// and its macros.
//
// It owns the audio side of the eleven macros with their mappings. In this form the volume
// factor, global transpose, the MTS-ESP choice and the live input's settings (quantisation,
// scale, monophony and glide) are plain values its owner sets, and the tuning map is the
// default equal temperament until its owner gives it a scale.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"
#include "formats/tuning/TuningTable.h"
#include "player/instrument/PlayerInstrumentMacroParameter.h"

#include <array>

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

  // A MIDI control change for the instrument's own handling: only phrase column -1 and only
  // when the instrument plays neither a plug-in nor an active MIDI output. 1 modulation wheel,
  // 5 glide, 7 volume, 9 quantisation (up to 3), 14 scale key (up to 11), 15 scale (up to 35),
  // 70 to 77 the eight macros, 121 the controller macros reset, 123 all notes off on the
  // track, 126 and 127 monophonic on and off; the others are ignored. Macro values apply their
  // mappings with the delay (1/256 line). Audio thread.
  void HandleControlChange(int track, int phraseColumn, int controller, int value, int delay, bool compensate);

  // 0 .. 7 the macros, -1 pitch bend, -2 modulation wheel, -3 channel pressure; null for any
  // other index.
  TPlayerInstrumentMacroParameter* MacroAt(int index) const;
  // True when any of the eleven macros has a parameter mapping.
  bool MacrosMapped() const { return mMacrosMapped; }
  void UpdateMacrosMapped();
  // The song's tick step: every macro's changed mappings, each once.
  void ApplyChangedMappings();
  // The pitch bend, modulation wheel and channel pressure macros back at their default values.
  void ResetControllers();
  // The semitone correction of a note played `steps` scale steps above it: the MTS-ESP
  // master's with MTS-ESP tuning on (0 without the client library or a master), else the
  // tuning map's, exactly 0 under the default map (which is then not read).
  double FractionalRetuning(int note, double steps) const;
  TPlayerInstrument* Instrument() const { return mpInstrument; }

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
  // Channel pressure, modulation wheel and pitch bend, then the eight macros: macro index + 3.
  static constexpr int kControllerMacroCount = 3;
  std::array<TPtr<TPlayerInstrumentMacroParameter>, 11> mMacros;
  bool mMacrosMapped = false;
  TPtr<TInstrumentGlobalProperties> mpDocument;
  TPlayerSong* mpSong;
  TPlayerInstrument* mpInstrument;
};
