#pragma once

// TSampleSplitMap: the keyzones of an instrument as a whole. Every sample carries its own
// keyzone (TSampleSplitMapping); the map keeps the note-on and note-off keyzones in sample
// order for the queries, answers which samples a note plays, lays out whole maps (drum kit,
// distributed ranges, layered, reset), recognises a drum-kit layout, converts the key tables
// of old documents, and is the preset node of multi-sample files (".sfz" with its samples in
// the folder "<name> Samples" beside it).
//
// Keys run from 0 to 119, velocities from 0 to 127. The note-on and note-off lists are derived
// state: rebuilt from the samples whenever one is added, removed or swapped or a keyzone's
// layer or ranges change, and replaced (with their change events) only when they differ.
//
// The members that read the generator holding the map (its making and end, the rebuild, the
// layouts, the legacy key tables, the clear) are defined in SampleSplitMapLayouts.cpp, its preset
// load and save in SampleSplitMapFiles.cpp, so that the map's own source includes neither the
// generator nor the instrument.
//
// GUI thread.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/DocumentList.h"
#include "document/Observable.h"
#include "model/devices/PresetDocumentNode.h"
#include "model/instrument/SampleSplitMapping.h"

#include <array>
#include <vector>

class TInstrumentSampleGenerator;

class TSampleSplitMap : public TPresetDocumentNode {
public:
  static constexpr int kKeyCount = 120;
  using TKeyTable = std::array<int, kKeyCount>;

  explicit TSampleSplitMap(TInstrumentSampleGenerator* generator = nullptr);
  ~TSampleSplitMap() override;

  // The legacy lists are emptied before a document is read into the map.
  void OnBeforeLoading() override;

  // ---- presets: multi-sample files
  TPresetKind PresetKind() const override;
  // Removes every sample of the generator.
  void ResetToDefaults() override;
  // Both only inside a song, with the owning instrument selected for their duration.
  bool LoadPreset(const TString& path) override;
  bool SavePreset(const TString& path) override;
  // Loads the file, then saves it as a user preset under its own name.
  bool ImportPresetFiles(const TString& path) override;
  // Renames the file and its samples folder; refused when an entry of the file names a file
  // outside that folder. A failed folder move puts the file's old text back.
  bool MovePresetFile(const TString& oldPath, const TString& newPath) override;
  // Moves the samples folder and the file to the Trash; refused like the rename.
  bool RemovePresetFile(const TString& path) override;

  // ---- queries
  TInstrumentSampleGenerator* Generator() const { return mGenerator.Get(); }
  const std::vector<TPtr<TSampleSplitMapping>>& NoteOnKeyzones() const { return mNoteOnKeyzones; }
  const std::vector<TPtr<TSampleSplitMapping>>& NoteOffKeyzones() const { return mNoteOffKeyzones; }
  // The samples of the note-on keyzones holding the note and the velocity, in keyzone order.
  std::vector<int> GetNoteOnSampleIndices(int note, int velocity) const;
  // -1 everywhere, then per note-on keyzone in order its sample on each of its keys inside
  // 0 .. 119 (later keyzones win).
  void GetNoteOnKeyTable(TKeyTable& table) const;
  void GetNoteOnKeyTable(int (&table)[kKeyCount]) const;
  // Whether the keyzones form a drum kit, and from which start, with or without white keys
  // only and a first octave; the white-keys flag is tried first when given as true.
  bool DetectDrumkitLayout(int& startNote, bool& whiteKeysOnly, bool& firstOctave) const;
  // How many samples a drum kit with these settings gives their own key.
  static int DrumkitCapacity(int startNote, bool whiteKeysOnly, bool firstOctave);

  // ---- undoable layouts
  void GenerateDrumkitSampleMap(int startNote, bool whiteKeysOnly, bool firstOctave);
  void GenerateDistributedRangeMap();
  void GenerateLayeredMap();
  void ResetSampleMappings();
  // For old documents: the note-on keyzones of a note-to-sample table (-1 or any index
  // outside the samples for none), one per run of equal keys.
  void BuildNoteOnMappingsFromKeyTable(const TKeyTable& table);

  // Read from old documents only; the generator's conversion empties them.
  TDocumentList<TSampleSplitMapping>& LegacyNoteOnMappings() const { return *mpLegacyNoteOnMappings; }
  TDocumentList<TSampleSplitMapping>& LegacyNoteOffMappings() const { return *mpLegacyNoteOffMappings; }

  // Codes 2 and 3 when the note-on / note-off list is replaced.
  TObservableBang& NoteOnKeyzonesChanged() { return mNoteOnKeyzonesChanged; }
  TObservableBang& NoteOffKeyzonesChanged() { return mNoteOffKeyzonesChanged; }
  // Codes 2 and 3 around every sample added or removed and every change of a keyzone's layer
  // and ranges.
  TObservableBang& MappingsChanged() { return mMappingsChanged; }

  // Rebuilds the two lists from the samples.
  void RebuildKeyzones();

  // Many changes in one go (an import of thousands of regions): while a batch lives, the lists
  // are not rebuilt and no mapping change is announced; the outermost batch's end rebuilds them
  // once, announces one mapping change and then BatchEnded(). Views that rebuild from the
  // sample list itself hold their rebuilds while IsInBatch() and catch up at BatchEnded().
  class TBatch {
  public:
    explicit TBatch(TSampleSplitMap& map);
    ~TBatch();
    TBatch(const TBatch&) = delete;
    TBatch& operator=(const TBatch&) = delete;

  private:
    TPtr<TSampleSplitMap> mMap;
  };
  bool IsInBatch() const { return mBatchDepth > 0; }
  // Code 3 after the outermost batch that changed anything ended.
  TObservableBang& BatchEnded() { return mBatchEnded; }

private:
  void OnSampleListChanged(TObservable* sender, int code);
  void OnKeyzoneChanged(TObservable* sender, int code);
  void WatchKeyzone(TSampleSplitMapping& mapping, bool watch);
  // Runs the file step with the owning instrument selected in its song; false outside one.
  template <class TAct>
  bool WithOwningInstrumentSelected(TAct act);

  TWeakPtr<TInstrumentSampleGenerator> mGenerator;
  TPtr<TDocumentList<TSampleSplitMapping>> mpLegacyNoteOnMappings;
  TPtr<TDocumentList<TSampleSplitMapping>> mpLegacyNoteOffMappings;
  std::vector<TPtr<TSampleSplitMapping>> mNoteOnKeyzones;
  std::vector<TPtr<TSampleSplitMapping>> mNoteOffKeyzones;
  TObservableBang mNoteOnKeyzonesChanged;
  TObservableBang mNoteOffKeyzonesChanged;
  TObservableBang mMappingsChanged;
  TObservableBang mBatchEnded;
  int mBatchDepth = 0;
  bool mBatchChanged = false;
};
