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
// The macros (TPlayerInstrumentMacroParameter) carry their values to their mappings.
//
// Audio role, except construction and destruction.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"
#include "dsp/audio/AudioValue.h"
#include "formats/tuning/TuningTable.h"
#include "player/instrument/PlayerInstrumentMacroParameter.h"

#include <array>

class TInstrumentGlobalProperties;
class TObservable;
class TPlayerInstrumentParts;
class TPlayerInstrumentSongContext;

class TPlayerInstrumentGlobalProperties : public TAudioObject, public TPlayerMacroOwner {
public:
  static constexpr int kMacroCount = 8;

  // Song and instrument may be null (properties mirrored outside a playing song).
  TPlayerInstrumentGlobalProperties(TPlayerInstrumentSongContext* song, TPlayerInstrumentParts* instrument,
                                    TInstrumentGlobalProperties* document);

  TInstrumentGlobalProperties& Document() const { return *mpDocument; }

  // A MIDI control change for the instrument's own handling (value 0 … 127, delay in 1/256
  // line). Ignored for a phrase column other than -1 and while the instrument plays a hosted
  // plug-in or sends to a MIDI device. 1 modulation wheel, 5 glide (× 255 / 127), 7 volume,
  // 9 quantisation (up to 3), 14 scale key (up to 11), 15 scale (up to 35), 70 … 77 the eight
  // macros, 121 controllers reset, 123 all notes of the track off (`compensate` as the song's
  // stop takes it), 126 and 127 monophonic on and off; others are ignored. Macro values apply
  // their mappings with the delay. Audio thread; allocates nothing.
  void HandleControlChange(int track, int phraseColumn, int controller, int value, int delay,
                           bool compensate = false);

  // 0 .. 7 the macros, -1 pitch bend, -2 modulation wheel, -3 channel pressure; null for any
  // other index.
  TPlayerInstrumentMacroParameter* MacroAt(int index) const;
  // True when any of the eleven macros has a parameter mapping.
  bool MacrosMapped() const { return mMacrosMapped; }
  void UpdateMacrosMapped() override;
  // The song's tick step: every macro's changed mappings, each once.
  void ApplyChangedMappings();
  // The pitch bend, modulation wheel and channel pressure macros back at their default values.
  void ResetControllers();
  // The semitone correction of a note played `steps` scale steps above it: the MTS-ESP
  // master's with MTS-ESP tuning on (0 without the client library or a master), else the
  // tuning map's, exactly 0 under the default map (which is then not read).
  double FractionalRetuning(int note, double steps) const;
  TPlayerInstrumentParts* Instrument() const { return mpInstrument; }
  // The macros' view (TPlayerMacroOwner).
  TPlayerInstrumentParts* MacroInstrument() const override { return mpInstrument; }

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

  // Channel pressure, modulation wheel and pitch bend, then the eight macros: macro index + 3.
  static constexpr int kControllerMacroCount = 3;
  std::array<TPtr<TPlayerInstrumentMacroParameter>, 11> mMacros;
  bool mMacrosMapped = false;
  TPtr<TInstrumentGlobalProperties> mpDocument;
  TPlayerInstrumentSongContext* mpSong;
  TPlayerInstrumentParts* mpInstrument;
};
