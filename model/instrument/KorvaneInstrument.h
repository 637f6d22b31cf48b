#pragma once

// TKorvaneInstrument: the document of one instrument. It owns the MIDI input properties and
// the four generators (phrases, samples, plug-in, external MIDI); the song owns its
// instruments in one list and keeps each one's index in step. This form holds what the song
// reads, selects and observes.
//
// Everything here runs on the GUI thread.

#include "base/core/Ptr.h"
#include "document/DocumentNode.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/instrument/InstrumentMidiGenerator.h"
#include "model/instrument/InstrumentMidiInputProperties.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/phrase/InstrumentPhraseGenerator.h"

#include <cstdint>
#include <vector>

class TKorvaneInstrument : public TDocumentNode {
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
  // Not saved: the sequencer track that plays the instrument; -1 for none. The players set it
  // after note-ons and the playing song keeps it in step with track insertions and removals.
  TObservableBaseType<int> mTriggerTrack{-1};

  // Not saved: the keys played recently, for the editors' keyboards. One bit per note 0..127:
  // a ring of the last 64 lines' sets, then the set held now. The audio side writes it (note-ons
  // set bits in the held set and the ring entry at the write index, note-offs clear the held
  // bit, each line moves the write index on and copies the held set there); editors read it.
  struct TPlayedNotes {
    static constexpr int kHistoryLength = 64;
    uint64_t mHistory[kHistoryLength][2] = {};
    uint64_t mHeld[2] = {};
    uint32_t mWriteIndex = 0;
  };
  TPlayedNotes mPlayedNotes;

private:
  TPtr<TInstrumentMidiInputProperties> mpMidiInputProperties;
  TPtr<TInstrumentPhraseGenerator> mpPhraseGenerator;
  TPtr<TInstrumentSampleGenerator> mpSampleGenerator;
  TPtr<TInstrumentPluginGenerator> mpPluginGenerator;
  TPtr<TInstrumentMidiGenerator> mpMidiGenerator;
  int mInstrumentIndex = -3;
};

template <>
struct TEnumValueNames<TKorvaneInstrument::TActiveGenerator> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Samples", "Plugin", "Ext Midi"};
    return kNames;
  }
};
