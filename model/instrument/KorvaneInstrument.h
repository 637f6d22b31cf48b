#pragma once

// TKorvaneInstrument: the document of one instrument. It owns its global properties, its MIDI
// input properties and the four generators (phrases, samples, plug-in, external MIDI); the
// song owns its instruments in one list and keeps each one's index in step. The children are
// made once, in member order, and never replaced: loading, copying and clearing change their
// contents.
//
// As a preset node its presets are instrument files: an instrument file is a zip archive whose
// entry "Instrument.xml" holds the instrument's document (root element "KorvaneInstrument").
// The file handler and the instrument file writer work on the song's selected instrument, so
// loading and saving a preset select this instrument for their duration; outside a song both
// answer false.
//
//   instrument->ResetToDefaults();              // undo step "Clear Instrument"
//   instrument->GetDisplayName();               // "MIDI: Out (Cha 1, Prg 5)" when unnamed
//
// Everything here runs on the GUI thread.

#include "base/core/Ptr.h"
#include "document/Observable.h"
#include "document/ObservableEnum.h"
#include "document/ObservableList.h"
#include "document/ObservableValue.h"
#include "model/devices/PresetDocumentNode.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMidiGenerator.h"
#include "model/instrument/InstrumentMidiInputProperties.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/OwningInstrument.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/phrase/PhraseInstrumentContext.h"

#include <array>
#include <atomic>
#include <utility>
#include <cstdint>
#include <deque>
#include <vector>

class TKorvaneInstrument : public TPresetDocumentNode, public TPhraseInstrumentContext {
public:
  // The generator page the instrument editor shows.
  enum TActiveGenerator : int {
    kActiveGeneratorSamples = 0,
    kActiveGeneratorPlugin = 1,
    kActiveGeneratorExtMidi = 2,
  };

  // The notes of the legacy note-to-sample table: one sample index per note.
  static constexpr int kLegacySplitMapSize = 120;
  // One flag per note 0 .. 119.
  using TSoundingKeys = std::array<uint8_t, 120>;

  TKorvaneInstrument();
  ~TKorvaneInstrument() override;

  // ---- preset slots
  TPresetKind PresetKind() const override;
  // Clear: undo step "Clear Instrument"; the members and children become those of a new
  // instrument and every preset node's modified flag is cleared.
  void ResetToDefaults() override;
  bool LoadPreset(const TString& path) override;
  bool SavePreset(const TString& path) override;
  bool HasPresetComments() const override { return true; }
  // Instruments are browsed in the preset chooser dialog rather than a menu.
  bool UsesPresetChooserDialog() const override { return true; }
  TStringDeque PresetComments() const override;
  // The comment lines stored in an instrument file, read without building an instrument; the
  // one line "Failed to load comments" when the file cannot be read as one.
  TStringDeque PresetFileComments(const TString& path) const override;

  // ---- queries
  // mName, or when that is empty and the MIDI generator has an output device a name made of
  // the MIDI settings.
  TString GetDisplayName() const;
  // No name, no phrases, no sample data, as many sets and chains as a new instrument, no MIDI
  // output, no plug-in, and every set and chain at its defaults.
  bool IsEmpty() const;
  // Whether previewing C-4 ends without a note-off.
  bool PreviewEndsByItself() const;
  // 1 for every key whose press sounds.
  void GetSoundingKeys(TSoundingKeys& keys) const;
  // (low, high) note ranges, both inclusive, low <= high, within 0..119.
  using TNoteRange = std::pair<int, int>;
  using TNoteRanges = std::deque<TNoteRange>;
  // The note ranges of the keyzones on the note-on layer (identical ranges once) and of the
  // phrase map's mappings (each its own entry), into the emptied list: sorted by low note alone
  // (equal low notes keep their collection order in short lists), and a range joined with its
  // sorted neighbour only when it ends one note below the neighbour's start. Overlapping and
  // nested ranges stay separate entries; together the entries cover exactly the mapped notes.
  // Stored bounds may come in either order and are clamped into 0..119.
  void GetKeyzoneNoteRanges(TNoteRanges& ranges) const;
  void GetPhraseMappingNoteRanges(TNoteRanges& ranges) const;

  // ---- operations
  // Makes this instrument a copy of the source through its XML; nothing when the source is
  // this instrument. Failures are shown as "Failed to copy an instrument (%s)." errors.
  void CopyFrom(TKorvaneInstrument& source);
  // The hosted plug-ins that failed to open, appended to the text as "'Name', 'Other'" (a
  // sub-chain device lists its own in brackets), with both counts: the plug-in generator's own
  // plug-in unless it plays an alias, then the devices of the sample effect chains.
  void ListMissingPlugins(TString& text, int& missing, int& loaded) const;
  // The instrument leaves the song: every sample that is no alias gives up its file link.
  void ReleaseSampleFileLinks();
  // The MIDI mappings of every parameter of the instrument's macros and devices.
  void RemoveMidiMappings();
  // Lets every sample that is no alias write its data to a file its reference names.
  void SaveSampleDataToTemporaryFiles();
  // Takes the temporary file reference of every sample and returns the paths.
  std::vector<TString> TakeTemporarySampleFiles();
  // For the readers of old files: the note-to-sample table of 120 entries.
  void SetLegacySplitMap(const int (&table)[kLegacySplitMapSize]);
  // "Plugin" when the plug-in generator plays a plug-in device, else "Ext Midi" when the MIDI
  // generator has an output device, else "Samples".
  void UpdateActiveGeneratorTab();

  // The position in the song's instrument list; -1 and -2 for the song's prehear and preview
  // instruments, -3 before the instrument joins a song.
  int InstrumentIndex() const override { return mInstrumentIndex; }
  void SetInstrumentIndex(int index) { mInstrumentIndex = index; }
  // Set by the instrument file reader while it fills the instrument.
  bool IsLoadingFromFile() const { return mLoadingFromFile; }
  void SetLoadingFromFile(bool loading) { mLoadingFromFile = loading; }

  TActiveGenerator GetActiveGeneratorTab() const { return mActiveGeneratorTab.EnumValue(); }
  TInstrumentGlobalProperties& GlobalProperties() const { return *mpGlobalProperties; }
  TInstrumentMidiInputProperties& MidiInputProperties() const { return *mpMidiInputProperties; }
  TInstrumentPhraseGenerator& PhraseGenerator() const override { return *mpPhraseGenerator; }
  TPhraseGeneratorParts& PhraseGeneratorParts() const override { return *mpPhraseGenerator; }
  TInstrumentSampleGenerator& SampleGenerator() const { return *mpSampleGenerator; }
  TInstrumentSampleGenerator& GetSampleGenerator() const { return *mpSampleGenerator; }
  TInstrumentPluginGenerator& PluginGenerator() const { return *mpPluginGenerator; }
  TInstrumentMidiGenerator& MidiGenerator() const { return *mpMidiGenerator; }
  // ---- what the phrases ask of their instrument (see TPhraseInstrumentContext): the global
  // properties' phrase mappings and the sample generator's keyzones
  void ShiftPhraseMappings(const TRange<int>& range, int delta) override;
  void RemovePhraseMappings(int phraseIndex) override;
  void SwapPhraseScriptMappings(int first, int second) override;
  void GetNoteOnKeyTable(int (&table)[kKeyCount]) const override;
  std::vector<int> GetNoteOnSampleIndices(int note, int velocity) const override;
  int SampleCount() const override;
  TPhraseSampleZone SampleZone(int sampleIndex) const override;
  // Read from old documents only: the legacy note-to-sample table.
  const TObservableList<TObservableBaseType<int>>& LegacySplitMap() const { return mLegacySplitMap; }

  // Codes 2 and 3 around every change of mName and of the MIDI generator's device, channel,
  // program and bank.
  TObservableBang& DisplayNameChangedObservable() { return mDisplayNameChanged; }

  TObservableBaseType<TString> mName;
  // How many sample selections were copied into a new sample of this instrument, and from it
  // into a new instrument: the numbers of the copies' names.
  TObservableBaseType<int> mCopyIntoNewSampleNameCounter{0};
  TObservableBaseType<int> mCopyIntoNewInstrumentNameCounter{0};
  // Not saved: whether the phrase editor is shown; the song carries it to the next selected
  // instrument.
  TObservableBaseType<bool> mPhraseEditorVisible{false};
  TObservableEnum<TActiveGenerator> mActiveGeneratorTab;
  // Not saved: the sequencer track the instrument plays on while the song plays.
  TObservableBaseType<int> mTriggerTrack{-1};

  // Not saved: the keys played recently, for the editors' keyboards. One bit per note 0..127:
  // a ring of the last 64 lines' sets, then the set held now. The audio side writes it (note-ons
  // set bits in the held set and the ring entry at the write index, note-offs clear the held
  // bit, each line moves the write index on and copies the held set there); editors read it
  // while the audio side writes, so every word is a relaxed atomic: a reader may see a line's
  // sets half moved on, never a torn word.
  struct TPlayedNotes {
    static constexpr int kHistoryLength = 64;
    std::atomic<uint64_t> mHistory[kHistoryLength][2] = {};
    std::atomic<uint64_t> mHeld[2] = {};
    std::atomic<uint32_t> mWriteIndex = 0;

    void SetHeld(int note, bool held) {
      const uint64_t bit = uint64_t{1} << (note & 63);
      std::atomic<uint64_t>& word = mHeld[(note >> 6) & 1];
      if (held) {
        word.fetch_or(bit, std::memory_order_relaxed);
        mHistory[mWriteIndex.load(std::memory_order_relaxed)][(note >> 6) & 1].fetch_or(
            bit, std::memory_order_relaxed);
      } else {
        word.fetch_and(~bit, std::memory_order_relaxed);
      }
    }
    // Every set empty and the write index back at 0 (the engine's full stop).
    void Clear() {
      for (auto& line : mHistory) {
        line[0].store(0, std::memory_order_relaxed);
        line[1].store(0, std::memory_order_relaxed);
      }
      mHeld[0].store(0, std::memory_order_relaxed);
      mHeld[1].store(0, std::memory_order_relaxed);
      mWriteIndex.store(0, std::memory_order_relaxed);
    }
    // Moves the write index on and copies the held set there (once a line, on the audio side).
    void MoveOn() {
      const uint32_t next = (mWriteIndex.load(std::memory_order_relaxed) + 1) % kHistoryLength;
      mHistory[next][0].store(mHeld[0].load(std::memory_order_relaxed), std::memory_order_relaxed);
      mHistory[next][1].store(mHeld[1].load(std::memory_order_relaxed), std::memory_order_relaxed);
      mWriteIndex.store(next, std::memory_order_relaxed);
    }
  };
  TPlayedNotes mPlayedNotes;

private:
  void OnDisplayNameSourceChanged(TObservable* sender, int code);
  // The sounding keys while the selected phrase plays.
  void SoundingKeysOfPhrase(const TInstrumentPhrase& phrase, const TNoteRanges& zones,
                            TSoundingKeys& keys) const;

  TPtr<TInstrumentGlobalProperties> mpGlobalProperties;
  TPtr<TInstrumentMidiInputProperties> mpMidiInputProperties;
  TPtr<TInstrumentPhraseGenerator> mpPhraseGenerator;
  TPtr<TInstrumentSampleGenerator> mpSampleGenerator;
  TPtr<TInstrumentPluginGenerator> mpPluginGenerator;
  TPtr<TInstrumentMidiGenerator> mpMidiGenerator;
  TObservableList<TObservableBaseType<int>> mLegacySplitMap;
  TObservableBang mDisplayNameChanged;
  int mInstrumentIndex = -3;
  bool mLoadingFromFile = false;
};

// The names it also goes by, so that a search under either finds it.
using TInstrument = TKorvaneInstrument;

template <>
struct TEnumValueNames<TKorvaneInstrument::TActiveGenerator> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Samples", "Plugin", "Ext Midi"};
    return kNames;
  }
};
