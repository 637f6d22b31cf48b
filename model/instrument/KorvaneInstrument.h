#pragma once

// TKorvaneInstrument: the document of one instrument. It owns the MIDI input properties and
// the four generators (phrases, samples, plug-in, external MIDI); the song owns its
// instruments in one list and keeps each one's index in step. This form holds what the song
// reads, selects and observes, and of the preset node what instrument files use: the preset
// folders and patterns and the selection of the loaded preset (clearing and the preset load
// and save slots come with the instrument's own presets).
//
// Everything here runs on the GUI thread.

#include "base/core/Ptr.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/instrument/InstrumentMidiGenerator.h"
#include "model/instrument/InstrumentMidiInputProperties.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/devices/PresetDocumentNode.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/phrase/InstrumentPhraseGenerator.h"

#include <vector>

class TKorvaneInstrument : public TPresetDocumentNode {
public:
  // The generator page the instrument editor shows.
  enum TActiveGenerator : int {
    kActiveGeneratorSamples = 0,
    kActiveGeneratorPlugin = 1,
    kActiveGeneratorExtMidi = 2,
  };

  TKorvaneInstrument();
  ~TKorvaneInstrument() override;

  // The position in the song's instrument list; -1 and -2 for the song's prehear and preview
  // instruments, -3 before the instrument joins a song.
  int InstrumentIndex() const { return mInstrumentIndex; }
  void SetInstrumentIndex(int index) { mInstrumentIndex = index; }

  // "Plugin" when the plug-in generator plays a plug-in device, else "Ext Midi" when the MIDI
  // generator has an output device, else "Samples".
  void UpdateActiveGeneratorTab();
  // Takes the temporary file reference of every sample and returns the paths.
  std::vector<TString> TakeTemporarySampleFiles();
  // Removes the MIDI mappings of every parameter of the instrument's sample effect chains.
  void RemoveMidiMappings();
  // The instrument file reader's flag while it fills the instrument: samples outside a song
  // do not reload their data on reference changes while it is set.
  bool IsLoadingFile() const { return mLoadingFile; }
  void SetLoadingFile(bool loading) { mLoadingFile = loading; }

  // ---- the preset slots
  TString PresetTypeName() const override;
  // "Instruments" in the bundled library, labelled "Bundled Content".
  std::vector<TPresetFolder> PresetFolderNames() const override;
  // "Instruments" in the user library.
  TDirectory PresetFolderName() const override;
  TString PresetFileFilter() const override;
  // The file handler's patterns of instrument files; "*.xkvi" without a file handler.
  TStringDeque PresetFileExtensions() const override;
  void ResetToDefaults() override {}
  bool LoadPreset(const TString& path) override { return false; }
  bool SavePreset(const TString& path) override { return false; }

  TInstrumentMidiInputProperties& MidiInputProperties() const { return *mpMidiInputProperties; }
  TInstrumentPhraseGenerator& PhraseGenerator() const { return *mpPhraseGenerator; }
  TInstrumentSampleGenerator& SampleGenerator() const { return *mpSampleGenerator; }
  TInstrumentPluginGenerator& PluginGenerator() const { return *mpPluginGenerator; }
  TInstrumentMidiGenerator& MidiGenerator() const { return *mpMidiGenerator; }

  TObservableBaseType<TString> mName;
  // Not saved: whether the phrase editor is shown; the song carries it to the next selected
  // instrument.
  TObservableBaseType<bool> mPhraseEditorVisible{false};
  TObservableEnum<TActiveGenerator> mActiveGeneratorTab;

private:
  TPtr<TInstrumentMidiInputProperties> mpMidiInputProperties;
  TPtr<TInstrumentPhraseGenerator> mpPhraseGenerator;
  TPtr<TInstrumentSampleGenerator> mpSampleGenerator;
  TPtr<TInstrumentPluginGenerator> mpPluginGenerator;
  TPtr<TInstrumentMidiGenerator> mpMidiGenerator;
  int mInstrumentIndex = -3;
  bool mLoadingFile = false;
};

template <>
struct TEnumValueNames<TKorvaneInstrument::TActiveGenerator> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Samples", "Plugin", "Ext Midi"};
    return kNames;
  }
};
