#pragma once

// TSampleNavigatorListView: the list of the selected instrument's samples in the sample
// navigator. Outside phrase and sliced mode a row is a keyzone of the layer the keyzone page
// shows, in the keyzone map's order; in phrase mode (the phrase editor shows the instrument
// column) and on a sliced instrument the rows are all samples in order. Beside the name a row
// shows, by the sample generator view's page: note and velocity ranges (only once some zone is
// narrowed, then for every row), the modulation set ("Mod 01") or the effect chain ("FX 01").
// A small square lights while the row's sample sounds: one snapshot of the playing samples per
// update pass, through the door to the engine's play positions.
//
// The selection is exchanged with the keyzone editor and the song's selected sample: every
// change passes on once and never comes back (two guard pairs). Notes played on the keyboards
// select the sample that sounds (auto-select: the live input behind its door tells the list),
// and the navigator's auto-select button flashes.
//
// The list's keys (Insert, Delete, Back, Control with D, X, C, V, A, R) are consumed even
// when their action is not allowed, so they never reach the pattern editor's bindings.
// The list holds no document data: every edit goes through the generator's operations, which
// open their own undo steps. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/files/Directory.h"
#include "base/text/String.h"
#include "gui/widgets/lists/ListView.h"
#include "model/hooks/Door.h"
#include "views/instrument/SampleGeneratorPages.h"

#include <functional>
#include <unordered_map>
#include <vector>

class TEnginePlayPositions;
class TInstrumentSampleGenerator;
class TKeyboardKey;
class TKorvaneInstrument;
class TKorvaneSong;
class TLiveNoteInputHook;
class TMenuEntry;
class TObservable;
class TSample;
class TSampleSplitMapContainerView;
class TSampleSplitMapView;
template <class T>
class TSwitchButtonField;
class TTextField;

class TSampleNavigatorListView : public TListView {
public:
  static constexpr int kRowHeight = 14;
  static constexpr int kLayerSwitchHeight = 18;
  static constexpr int kLayerSwitchMinimumWidth = 120;
  static constexpr int kMarkSize = 12;
  static constexpr int kNameOffset = 18;

  // The flags say which of the instrument's samples sound now (the list is sized by the
  // caller); false when there is no player to ask. Null asks the engine behind the list's door;
  // tests and benchmarks install their own.
  using TPlayingSamplesQuery = bool (*)(int instrument, std::vector<bool>& sounding);
  static void SetPlayingSamplesQuery(TPlayingSamplesQuery query);
  // Whether the sample editor's wave view / the phrase editor has the keyboard focus (auto-select
  // keeps away from what is edited there); null asks the views. Tests install their own.
  using TFocusQuery = bool (*)();
  static void SetWaveViewFocusQuery(TFocusQuery query);
  static void SetPhraseEditorFocusQuery(TFocusQuery query);
  // Whether Escape is held (a file drop stops then); null asks the window. Tests install their own.
  static void SetEscapeHeldQuery(TFocusQuery query);

  // pages: the generator view whose pages the list follows and steers; autoSelected: runs
  // whenever the list chose (or kept) a played sample (the navigator lights its indicator).
  TSampleNavigatorListView(TSampleGeneratorPages* pages, std::function<void()> autoSelected,
                           TKorvaneSong* song, const TDoor<TEnginePlayPositions>& playPositions = {},
                           const TDoor<TLiveNoteInputHook>& liveInput = {});
  ~TSampleNavigatorListView() override;

  // ---- event target and view
  bool WantsMouseCapture(int x, int y, int modifiers) override;
  bool OnRightButtonUp(int x, int y, int modifiers) override;
  bool OnWheelUp(int x, int y, int modifiers) override;
  bool OnWheelDown(int x, int y, int modifiers) override;
  bool OnKeyDown(const TKeyboardKey& key, int released, int repeat) override;
  void OnUpdate() override;
  void OnAddedToParent() override;
  void OnFontsChanged() override;
  bool ContainsFocusPoint(int x, int y, int modifiers) const override;
  // ---- list
  void OnSelectionChanged() override;
  void OnRowActivated(int row, int modifiers) override;
  void DrawRowText(TSurface& port, int rowTop, int row, const TColor& textColour, const TColor& backColour) override;
  TString RowTooltipText(int row) const override;
  void DrawOverRows(TSurface& port) override;
  bool CanDragRows(const std::vector<int>& rows) override;
  // ---- drag and drop (SampleNavigatorListDragDrop.cpp): single rows move or copy within the
  // instrument, sample files insert at the insertion line.
  bool AcceptsDrop(int x, int y, TDragContent* content, int operation) override;
  TPtr<TDragContent> CreateDragContent(const std::vector<int>& rows) override;
  void OnDropOnRow(int x, int y, TDragContent* content, int operation, int row) override;

  // ---- rows
  // The row's sample, null outside the rows or when it has gone.
  TSample* RowSample(int row) const;
  // The row's sample's index in the generator's samples, -1 for none.
  int RowSampleIndex(int row) const;
  // The first row showing the sample, -1 for none.
  int RowOfSample(const TSample* sample) const;
  // The sample's index in the instrument's list; -1 for none.
  int SampleIndexOf(const TSample* sample) const;
  // The current row's sample (the most recently selected row); null without a selection.
  TSample* CurrentSample() const;
  int CurrentSampleIndex() const;
  // The selected rows' sample indices / samples, in selection order.
  std::vector<int> SelectedSampleIndices() const;
  std::vector<TSample*> SelectedSamples() const;
  // Which rows' samples sound, as of the last update pass.
  const std::vector<bool>& PlayingMarks() const { return mPlayingMarks; }

  // ---- columns (pixels; a width counts only while its column is shown)
  bool ShowsIndexColumn() const { return mShowIndexColumn; }
  bool ShowsNoteColumn() const { return mShowNoteColumn; }
  bool ShowsVelocityColumn() const { return mShowVelocityColumn; }
  bool ShowsModulationSetColumn() const { return mShowModulationSetColumn; }
  bool HighlightsModulationSet() const { return mHighlightModulationSet; }
  bool ShowsDeviceChainColumn() const { return mShowDeviceChainColumn; }
  bool HighlightsDeviceChain() const { return mHighlightDeviceChain; }
  // The texts of the row's right-hand columns, in drawing order (empty on the Disabled layer).
  std::vector<TString> RowColumnTexts(int row) const;
  // What the row paints as its name.
  TString RowDisplayName(int row) const;

  // ---- state of the instrument
  TInstrumentSampleGenerator* Generator() const;
  TKorvaneInstrument* Instrument() const;
  int ShownLayer() const;
  void SetShownLayer(int layer);
  bool CanEditSampleList() const;
  bool CanDeleteSelection() const;
  bool CanPasteSample() const;
  bool IsPhraseEditorVisible() const;
  bool PhraseShowsInstrumentColumn() const;

  // ---- edit operations (each opens its undo steps through the generator)
  void InsertSampleAfterSelection();
  void DeleteSelectedSamples();
  void DuplicateSelectedSamples();
  void MoveSelectedSamplesToOtherLayer();
  bool CopySelectedSample();
  bool PasteSample();
  void SelectAll();
  // 0 note, 1 velocity, 2 modulation set, 3 effect chain.
  void SortSamples(int key);
  // In place over the current row (SampleNavigatorListRename.cpp). With several rows selected
  // the typed name goes to all of them, numbered or with their base notes.
  void BeginRename();
  void FinishRename();
  void EndRename();
  bool IsRenaming() const { return mpRenameField.Get() != nullptr; }
  TTextField* RenameField() const { return mpRenameField.Get(); }
  // Every sample with data into a chosen folder, one WAV file each (SampleNavigatorListSaveAll.cpp).
  void SaveAllSamplesIntoFolder();
  // The rest of it once the folder was chosen: asks before files are written over (without a
  // loop of its own inside a host, AskYesNoAsync), then writes.
  void SaveAllSamplesInto(const TDirectory& folder);
  void WriteAllSamples(const TDirectory& folder, const std::vector<TString>& fileNames,
                       const std::vector<bool>& hasData);
  // The file names (without extension) that saving all into the folder gives the samples: empty
  // for a sample without data, "Untitled" for a nameless one; a name taken earlier in the pass
  // gets "-" and a number, counted up from the sample's index until neither an earlier name nor
  // an existing file in the folder has it.
  static std::vector<TString> SaveAllFileNames(const std::vector<TString>& names, const std::vector<bool>& hasData,
                                               const TDirectory& folder);
  // The "Sample Navigator" menu's entries for the current state.
  std::vector<TPtr<TMenuEntry>> ContextMenuEntries();
  void ShowContextMenu(const TPointT<int>& point);

  // ---- layout
  void RebuildRows();
  void UpdateColumnWidths();
  void UpdateLayerSwitchVisibility();
  // Built once; the navigator places it above the list.
  TSwitchButtonField<int>* CreateLayerSwitch();
  TSwitchButtonField<int>* LayerSwitch() const { return mpLayerSwitch.Get(); }

  // ---- selection exchange
  void AttachToSelectedInstrument();
  void TakeSelectionFromKeyzones();
  void PushSelectionToKeyzones();
  void PushCurrentSampleToSong();
  void SelectSongSelectedSample();

  // ---- auto-select: a note played on the keyboards or by MIDI
  void OnNotePlayed(int instrument, int note, int velocity, bool noteOn);

private:
  // Holds a guard counter up for its lifetime.
  class TGuard {
  public:
    explicit TGuard(int& counter) : mCounter(counter) { ++mCounter; }
    ~TGuard() { --mCounter; }
    TGuard(const TGuard&) = delete;
    TGuard& operator=(const TGuard&) = delete;

  private:
    int& mCounter;
  };

  TSampleSplitMapView* KeyzonePage() const;
  TSampleSplitMapContainerView* ZoneEditor() const;
  int GeneratorPage() const;
  bool IsNoteOffLayerInUse() const;
  bool IsWaveViewFocused() const;
  bool IsPhraseEditorFocused() const;
  int ShownRightColumnsWidth() const;
  void SelectSingleRow(int row);
  void WatchInstrument(TKorvaneInstrument* instrument, bool watch);
  void WatchZoneEditor(bool watch);
  static void NoteTriggered(void* context, int instrument, int note, int velocity, bool on);

  void OnSongSelectedInstrumentChanged();
  void OnZoneEditorChanged(TObservable* sender, int code);
  void OnZoneEditorSelectionChanging(TObservable* sender, int code);
  void RebuildRowsAndLayerSwitch();
  void OnModulationSetOfSampleChanged(TObservable* sender, int code);
  void OnDeviceChainOfSampleChanged(TObservable* sender, int code);
  void OnModulationSetsChanged(TObservable* sender, int code);
  void OnDeviceChainsChanged(TObservable* sender, int code);

  TPtr<TKorvaneSong> mpSong;
  TSampleGeneratorPagesRef mpGeneratorView;
  std::function<void()> mAutoSelected;
  TDoor<TEnginePlayPositions> mPlayPositions;
  TDoor<TLiveNoteInputHook> mLiveInput;
  TWeakPtr<TKorvaneInstrument> mpInstrument;
  TWeakPtr<TSampleSplitMapContainerView> mpWatchedZoneEditor;

  std::vector<TWeakPtr<TSample>> mRowSamples;
  // The rows' sample indices as of the last rebuild (every change of the sample list rebuilds).
  std::vector<int> mRowSampleIndices;
  // Each row sample's place in mRowSamples, for lookups without a search.
  std::unordered_map<const TSample*, int> mSourceOfSample;
  std::vector<bool> mPlayingMarks;
  // Scratch of the update pass, kept to spare the allocations.
  std::vector<bool> mSoundingScratch;
  std::vector<bool> mMarksScratch;

  bool mShowIndexColumn = false;
  int mIndexColumnWidth = 80;
  bool mShowNoteColumn = false;
  int mNoteColumnWidth = 80;
  bool mShowVelocityColumn = false;
  int mVelocityColumnWidth = 80;
  bool mShowModulationSetColumn = false;
  bool mHighlightModulationSet = false;
  int mModulationSetColumnWidth = 80;
  bool mShowDeviceChainColumn = false;
  bool mHighlightDeviceChain = false;
  int mDeviceChainColumnWidth = 80;

  TPtr<TSwitchButtonField<int>> mpLayerSwitch;

  // The in-place rename: the edited sample (held, as both fields point at its name), the field,
  // the one that just ended (kept alive until the next rename, as it ends inside its own
  // callback) and the sample's name when it began.
  TPtr<TSample> mpRenamedSample;
  TPtr<TTextField> mpRenameField;
  TPtr<TTextField> mpRetiredRenameField;
  TString mRenameOriginalName;

  // Against echoes: the keyzone editor's selection being taken in / pushed out, the song's
  // selected sample likewise.
  int mKeyzoneIntakeGuard = 0;
  int mKeyzonePushGuard = 0;
  int mSongIntakeGuard = 0;
  int mSongPushGuard = 0;
  // The zone editor's selection changes nest; the list takes the result once, at the end.
  int mZoneEditorChangeDepth = 0;
  bool mZoneEditorChangePending = false;
};
