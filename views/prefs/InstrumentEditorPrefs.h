#pragma once

// TInstrumentEditorPrefs: the instrument editor's settings: the instrument box, which parts of
// the instrument and sample properties show, the macro mapping dialog's placement, the phrase
// script editor and its preview, the MIDI routing dialog's place, the envelope presets and
// snapping of the modulation envelopes, and the filters of the MIDI generator's input and output
// monitors. One per plug-in instance, kept in the product's preferences; every member is saved,
// none is undoable. GUI thread.
//
// The envelope presets are two lists of six envelopes; after loading they are brought back to
// that size (from the end), whatever the file held.

#include "base/core/Ptr.h"
#include "base/globals/Singleton.h"
#include "base/values/Point.h"
#include "document/DocumentList.h"
#include "document/DocumentNode.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

class TEnvelope;
class TMidiMonitorPrefs;

enum TInstrumentBoxSlotSize : int {
  kInstrumentBoxSlotSmall = 0,
  kInstrumentBoxSlotMedium = 1,
  kInstrumentBoxSlotLarge = 2,
};

template <>
struct TEnumValueNames<TInstrumentBoxSlotSize> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Small", "Medium", "Large"};
    return kNames;
  }
};

class TInstrumentEditorPrefs : public TSingleton<TInstrumentEditorPrefs>, public TDocumentNode {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotInstrumentEditorPrefs;
  using TSingleton<TInstrumentEditorPrefs>::CreateInstance;

  static constexpr int kEnvelopePresetListCount = 2;
  static constexpr int kEnvelopePresetsPerList = 6;

  TInstrumentEditorPrefs();

  void OnAfterLoading(bool succeeded) override;

  // The modulation envelope toolbar's presets: the outer list holds the preset lists.
  TDocumentList<TDocumentList<TEnvelope>>& InstrumentEnvelopePresets() const {
    return *mpInstrumentEnvelopePresets;
  }
  TMidiMonitorPrefs& MidiInFilters() const { return *mpMidiInFilters; }
  TMidiMonitorPrefs& MidiOutFilters() const { return *mpMidiOutFilters; }

  // "Instrument Box"
  TObservableEnum<TInstrumentBoxSlotSize> mInstrumentBoxSlotSize{kInstrumentBoxSlotSmall};
  TObservableBaseType<bool> mInstrumentBoxShowLogo{true};
  // "Instrument & Sample Properties"
  TObservableBaseType<bool> mAutoSelectPlayedSample{true};
  TObservableBaseType<bool> mInstrumentPropertiesExpanded{true};
  TObservableBaseType<bool> mInstrumentPropertiesShowVolumeAndTranspose{false};
  TObservableBaseType<bool> mInstrumentPropertiesShowTriggerOptions{false};
  TObservableBaseType<bool> mInstrumentPropertiesShowScaleOptions{false};
  TObservableBaseType<bool> mInstrumentPropertiesShowPluginChooser{true};
  TObservableBaseType<bool> mInstrumentPropertiesShowPluginProgramChooser{false};
  TObservableBaseType<bool> mInstrumentPropertiesShowMidiChooser{false};
  TObservableBaseType<bool> mInstrumentPropertiesShowMidiProgramChooser{false};
  TObservableBaseType<bool> mInstrumentPropertiesShowMacros{true};
  TObservableBaseType<bool> mInstrumentPropertiesShowPhrases{true};
  TObservableBaseType<bool> mSamplePropertiesExpanded{true};
  // "Macro Mapping"
  TObservableBaseType<bool> mMacroMappingDialogMaximized{false};
  TObservableBaseType<TPointT<int>> mMacroMappingDialogPosition{TPointT<int>(-1, -1)};
  TObservableBaseType<TPointT<int>> mMacroMappingDialogSize{TPointT<int>(-1, -1)};
  // "Phrase Script Editor"
  TObservableBaseType<int> mPhraseScriptEditorFontSize{11};
  TObservableBaseType<bool> mPhraseScriptEditorAutoCommit{true};
  // 0: the phrase's own lines per beat.
  TObservableBaseType<int> mPhraseScriptEditorPreviewLinesPerBeat{0};
  TObservableBaseType<int> mPhraseScriptEditorPreviewEventCount{32};
  TObservableBaseType<bool> mPhraseScriptRenderIntoNewPhrase{false};
  // "Midi Routing"
  TObservableBaseType<TPointT<int>> mMidiInputRoutingDialogPosition{TPointT<int>(-1, -1)};
  // "Envelopes" (with the preset lists)
  TObservableBaseType<bool> mModulationEnvelopeSnapXEnabled{false};
  TObservableEnum<TEnvelopeTimeSnapMode> mModulationEnvelopeSnapXMode{kEnvelopeTimeSnapGrid};
  TObservableBaseType<bool> mModulationEnvelopeSnapYEnabled{false};
  TObservableBaseType<int> mModulationEnvelopeSnapYDivisions{10};

private:
  void NormaliseEnvelopePresets();

  TPtr<TDocumentList<TDocumentList<TEnvelope>>> mpInstrumentEnvelopePresets;
  // "MIDI Monitor"
  TPtr<TMidiMonitorPrefs> mpMidiInFilters;
  TPtr<TMidiMonitorPrefs> mpMidiOutFilters;
};
