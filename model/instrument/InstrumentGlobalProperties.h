#pragma once

// TInstrumentGlobalProperties: the settings of a whole instrument: its eight macros (the
// host's automatable parameters) and three controller macros (pitch bend, modulation wheel,
// channel pressure), volume and transposition, the scale that played notes are mapped onto,
// trigger quantization, monophonic play with glide, the tuning, the instrument's comments and
// the tempo it was last saved at. The player's instrument mirrors them; this node does not
// clamp them (the editor's controls and the player work with the values as stored).
//
// Macro indices: 0 to 7 the eight macros, -1 pitch bend, -2 modulation wheel, -3 channel
// pressure. The operations over all eleven visit them in the order -3, -2, -1, 0 .. 7.
//
// The tuning reaches the player only through the tuning-changed events: each carries its own
// copy of the ratios, and one is sent only when the ratios differ from the last ones sent.
//
// Everything here runs on the GUI thread.

#include "base/core/Ptr.h"
#include "base/values/Range.h"
#include "document/DocumentNode.h"
#include "document/ObservableEnum.h"
#include "document/ObservableList.h"
#include "document/ObservableValue.h"
#include "dsp/converters/NoteScale.h"
#include "model/AudioTypes.h"

#include <array>
#include <vector>

class TFilterDeviceParameter;
class TInstrumentMacroParameter;
class TInstrumentTuningChangedObservable;
class TKorvaneInstrument;

class TInstrumentGlobalProperties : public TDocumentNode {
public:
  static constexpr int kMacroCount = 8;
  // The eleven macro indices in the order the operations over all macros visit them.
  static constexpr std::array<int, 11> kMacroIndicesInOrder = {-3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7};

  TInstrumentGlobalProperties();

  // Read where it stands inside a step (its instrument's "Init"), the values whose changes are not
  // recorded (the macros' visibility, the comments' showing, the tempo) become part of the step
  // as they were before and as they are after, so that undo and redo bring them back too.
  void OnBeforeLoading() override;
  // The pitch-bend and channel-pressure macros' audio values back at their defaults (the
  // modulation wheel keeps what was loaded), then the tuning announced when it changed.
  void OnAfterLoading(bool succeeded) override;
  void OnEndUndoRedo() override;
  // In a song whose tempo is known: the song's tempo becomes mBeatsPerMin (else the instrument
  // keeps the tempo it was loaded with).
  void OnBeforeSaving() override;

  // The instrument above this node (document lists skipped); null outside an instrument.
  TKorvaneInstrument* GetInstrument() const;
  // 0 .. 7, -1, -2 or -3; null for any index below -3 and past 7.
  TInstrumentMacroParameter* GetMacro(int index) const;
  // The comment lines, in order.
  TStringDeque CommentLines() const;

  // ---- tuning
  // Reads a Scala file into mTuning and mTuningName; the reader's TReadableException passes
  // to the caller before anything changed.
  void LoadTuningFile(const TString& path);
  void ClearTuning();
  // Announces the tuning when its ratios differ from the last ones announced.
  void UpdateTuning();
  // The holder of the tuning-changed notifiers; every change notifies a fresh event with code 3.
  TInstrumentTuningChangedObservable& TuningChangedObservable() const { return *mpTuningChanged; }

  // ---- mappings over all eleven macros
  int CountMappingsTo(const TFilterDeviceParameter* parameter) const;
  std::vector<TInstrumentMacroParameter*> GetMacrosMappedTo(const TFilterDeviceParameter* parameter) const;
  // Their shown names joined with ", ".
  TString GetMacroNamesMappedTo(const TFilterDeviceParameter* parameter) const;
  void ShiftPhraseMappings(const TRange<int>& range, int delta);
  void RemovePhraseMappings(int phraseIndex);
  void ShiftFxChainDeviceMappings(int chainIndex, const TRange<int>& range, int delta);
  void ShiftModulationSetDeviceMappings(int setIndex, const TRange<int>& range, int delta);
  // The chain-level upkeep of one chain type, for the sample generator's set and chain edits.
  void ShiftChainMappings(int type, const TRange<int>& range, int delta);
  void RemoveChainMappings(int type, int index);
  void SwapChainMappings(int type, int first, int second);
  void RemoveDeviceMappings(int type, int chain, int device);
  void SwapDeviceMappings(int type, int chain, int first, int second);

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

private:
  template <class TVisit>
  void ForEachMacro(TVisit visit) const;
  void RecordUnrecordedValuesAsTheyAre();

  std::array<TPtr<TInstrumentMacroParameter>, kMacroCount> mMacros;
  TPtr<TInstrumentMacroParameter> mpPitchbendMacro;
  TPtr<TInstrumentMacroParameter> mpModulationWheelMacro;
  TPtr<TInstrumentMacroParameter> mpChannelPressureMacro;
  TPtr<TInstrumentTuningChangedObservable> mpTuningChanged;
  // The ratios last announced.
  std::vector<double> mAnnouncedTuning;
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
