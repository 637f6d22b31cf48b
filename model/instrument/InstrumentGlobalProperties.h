#pragma once

// TInstrumentGlobalProperties: the settings of a whole instrument: volume and transposition,
// the scale that played notes are mapped onto, trigger quantization, monophonic play with
// glide, the tuning, the instrument's comments and the tempo it was last saved at. The
// player's instrument mirrors them; this node does not clamp them (the editor's controls and
// the player work with the values as stored).
//
// Everything here runs on the GUI thread.

#include "document/DocumentNode.h"
#include "document/ObservableEnum.h"
#include "document/ObservableList.h"
#include "document/ObservableValue.h"
#include "dsp/converters/NoteScale.h"
#include "model/AudioTypes.h"

class TKorvaneInstrument;

class TInstrumentGlobalProperties : public TDocumentNode {
public:
  TInstrumentGlobalProperties();
  ~TInstrumentGlobalProperties() override;

  // The instrument above this node (document lists skipped); null outside an instrument.
  TKorvaneInstrument* GetInstrument() const;
  // The comment lines, in order.
  TStringDeque CommentLines() const;

  // Not saved: the macro whose mappings the mapping view shows; -66 for none.
  TObservableBaseType<int> mCurrentlyMappedMacro{-66};
  TObservableBaseType<bool> mMacrosVisible{false};
  // A linear factor on every sample's input volume.
  TObservableBaseType<float> mVolume{1.0f};
  // Semitones.
  TObservableBaseType<int> mTranspose{0};
  // The tuning comes from the outside tuning source instead of mTuning.
  TObservableBaseType<bool> mMtsEspTuning{false};
  // One frequency ratio per scale degree, in the order of the tuning file; empty for equal
  // temperament.
  TObservableList<TObservableBaseType<double>> mTuning;
  TObservableBaseType<TString> mTuningName;
  TObservableEnum<TNoteScale::TScaleType> mScale{TNoteScale::TScaleType::kNone};
  TObservableEnum<TNoteScale::TScaleKey> mScaleKey{TNoteScale::TScaleKey::kC};
  TObservableEnum<TAudioTypes::TTransportQuantizationMode> mQuantize{TAudioTypes::kTransportQuantizationNone};
  TObservableBaseType<bool> mMonophonic{false};
  // 0 for no glide, higher values glide quicker.
  TObservableBaseType<int> mMonophonicGlide{0};
  TObservableList<TObservableBaseType<TString>> mComments;
  TObservableBaseType<bool> mShowCommentsAfterLoading{false};
  // The song's tempo when the instrument was last saved.
  TObservableBaseType<float> mBeatsPerMin{0.0f};
};

template <>
struct TEnumValueNames<TNoteScale::TScaleType> {
  // The names of the scale table's rows, in value order.
  static TObservableEnumBase::TNames Names();
};

template <>
struct TEnumValueNames<TNoteScale::TScaleKey> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return kNames;
  }
};
