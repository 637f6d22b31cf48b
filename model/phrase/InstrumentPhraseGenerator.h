#pragma once

// TInstrumentPhraseGenerator: the instrument's phrase section: its phrases, its phrase map,
// how notes play phrases ("Off", "Selective" or "Keymap"), which phrase is selected, and the
// upkeep of every reference to a phrase by index when phrases are inserted, duplicated,
// deleted, swapped or moved: the mappings of the phrase map, the instrument's macro mappings
// to phrase script parameters, and in a song the "0Z" commands of the instrument's notes in
// every pattern.
//
// Host programs (also the amount of "0Z"): 0 no phrase, n the phrase at index n - 1 for
// 1 <= n <= 126, 127 the key map. At most 126 phrases; the editors keep to that.
//
//   generator.InsertPhrase(generator.Phrases().Count());   // "Phrase 01" with a C-4
//   generator.MovePhrase(0, 3);                           // one undo step "Move Phrase"
//
// Every structural operation names its undo step first and runs under a queue-flush hold of
// the GUI role, so that commands posted meanwhile run after it. Everything here runs on the
// GUI thread, except PostActivePhraseProgram.

#include "base/core/Ptr.h"
#include "base/core/RelaxedAccess.h"
#include "base/core/WeakPtr.h"
#include "base/threads/SpinLock.h"
#include "document/DocumentList.h"
#include "document/DocumentNode.h"
#include "document/Observable.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/InstrumentTypes.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseMap.h"
#include "model/phrase/PhraseGeneratorParts.h"

#include <atomic>
#include <utility>
#include <vector>

class TPhraseInstrumentContext;
class TPatternPool;
class TSongContext;

struct TPatternLineNoteColumn;
class TPatternLine;

class TInstrumentPhraseGenerator : public TDocumentNode, public TPhraseGeneratorParts {
public:
  static constexpr int kNoPhraseProgram = 0;
  static constexpr int kKeymapProgram = 127;
  static constexpr int kMaxPhrases = 126;

  TInstrumentPhraseGenerator();
  ~TInstrumentPhraseGenerator() override;

  // Read where it stands inside a step (its instrument's "Init"), the selection and the playback
  // sync, whose changes are not recorded, become part of the step as they were before and as
  // they are after, as the sample generator's selections do.
  void OnBeforeLoading() override;
  // The selection is brought into the list (-1 with phrases becomes 0), then the error flag,
  // the selected-phrase reference and the active program follow.
  void OnAfterLoading(bool succeeded) override;

  // ---- the phrases
  TDocumentList<TInstrumentPhrase>& Phrases() const { return *mpPhrases; }
  TInstrumentPhraseMap& PhraseMap() const { return *mpPhraseMap; }
  int IndexOfPhrase(const TInstrumentPhrase* phrase) const override { return mpPhrases->IndexOf(phrase); }
  // The phrase at mSelectedPhraseIndex; null when the index lies outside the list.
  TInstrumentPhrase* GetSelectedPhrase() const { return mpPhrases->At(mSelectedPhraseIndex.Value()); }
  TInstrumentPhrase* SelectedPhrase() const { return GetSelectedPhrase(); }
  // Code 2 first, then the index; the phrase map follows with the phrase's first mapping.
  void SelectPhrase(int index) override;

  // ---- what its parts ask of it (PhraseGeneratorParts.h)
  int PhraseCount() const override { return mpPhrases->Count(); }
  TInstrumentPhrase* PhraseAt(int index) const override { return mpPhrases->At(index); }
  int StoredSelectedPhraseIndex() const override { return mSelectedPhraseIndex.Value(); }
  void StoreSelectedPhraseIndex(int index) override {
    mSelectedPhraseIndex = index;
    UpdateSelectedPhraseReference();
  }
  int MappingCount() const override { return mpPhraseMap->Mappings().Count(); }
  TInstrumentPhraseMapping& MappingAt(int index) const override { return *mpPhraseMap->Mappings().At(index); }

  // ---- structure
  // "Insert Phrase": a new phrase ("Phrase NN", a C-4 on line 0, the song's lines per beat).
  TInstrumentPhrase* InsertPhrase(int index) override;
  // "Duplicate Phrase": a copy named "#" + name at target (-1: after the source).
  TInstrumentPhrase* DuplicatePhrase(int index, int target = -1);
  // "Delete Phrase": with its mappings, macro mappings and "0Z" commands.
  void DeletePhrase(int index);
  // "Swap Phrases".
  void SwapPhrases(int first, int second);
  // "Move Phrase": adjacent swaps.
  void MovePhrase(int from, int to);

  // ---- host programs
  // "No Phrase" for 0, "Phrase Keymap" for 127, the phrase's display name for 1 to the phrase
  // count, else the program as "%.2X" followed by " - Empty".
  TString PhraseProgramName(int program) const;
  // The active program becomes the given one and the playback mode follows it (off for 0, key
  // map for 127, else selective with the phrase index min(program, count) - 1); no undo name
  // of its own.
  void SetActivePhraseProgram(int program);
  // SetActivePhraseProgram for threads other than the GUI thread: posted to the GUI role.
  void PostActivePhraseProgram(int program);
  // The active program, 0 to 127.
  TObservableBaseType<int>& ActivePhraseProgram() { return mActivePhraseProgram; }
  // Any thread (a plug-in host asks on its audio thread): read whole, as the GUI writes it.
  int ActivePhraseProgramValue() const { return LoadRelaxed(mActivePhraseProgram.Value()); }

  // ---- the playing song's program entry (any thread)
  // The audio side that mirrors this generator installs its program function (GUI role) and
  // resets it (null, null) before it goes; a reset waits for a call in progress, so that no
  // call reaches a receiver that is gone. Installing replaces the previous entry; a reset by a
  // receiver that is not the installed one changes nothing.
  using TPlayerProgramFunction = void (*)(void* receiver, int program);
  void SetPlayerProgramFunction(TPlayerProgramFunction function, void* receiver);
  void ResetPlayerProgramFunction(void* receiver);
  // Hands a program to the installed function, on the calling thread; false (nothing done)
  // while none is installed.
  bool SendProgramToPlayer(int program);

  // ---- upkeep steps, also run after loading
  void UpdateActivePhraseProgram();
  void UpdateScriptErrorState();
  void UpdateSelectedPhraseReference();
  // Names "Phrase " + hex digits are renumbered after their place.
  void RenumberDefaultPhraseNames();

  // ---- events and flags
  // Code 2 before mSelectedPhraseIndex changes through SelectPhrase, code 3 when the selected
  // phrase object changed.
  TObservableBang& SelectedPhraseObservable() { return mSelectedPhraseChanged; }
  // Codes 2 and 3 when a phrase's name changes.
  TObservableBang& PhraseNamesObservable() { return mPhraseNamesChanged; }
  // Code 3 after every change of the list, codes 2 and 3 when a name changes.
  TObservableBang& PhrasesChangedObservable() { return mPhrasesChanged; }
  TObservableBaseType<bool>& HasPhrases() { return mHasPhrases; }
  // Some phrase in script mode has a compile or run-time error.
  TObservableBaseType<bool>& HasScriptErrors() { return mHasScriptErrors; }

  // The phrase the players started last (not saved); written by the playing song's phrase
  // players on the Audio role, read anywhere.
  int PlayingPhraseIndex() const { return mPlayingPhraseIndex.load(std::memory_order_relaxed); }
  void SetPlayingPhraseIndex(int index) { mPlayingPhraseIndex.store(index, std::memory_order_relaxed); }

  TObservableBaseType<bool> mPlaybackSync{false};
  TObservableEnum<TInstrumentTypes::TPhrasePlaybackMode> mPlaybackMode{TInstrumentTypes::kPhrasePlaybackSelective};
  // ---- sample and slice references of the phrases (InstrumentPhraseSampleReferences.cpp)
  // Each runs inside the caller's undo step over the stored lines of every phrase, storing
  // changed lines back without line notifications. The sample operations touch only phrases
  // that show the instrument column (there a note column's instrument is a sample index); the
  // slice operations touch the "0S" commands of every phrase that play only the sample; the
  // note remap touches only phrases without instrument column.
  // Samples first .. last (inclusive) moved by delta.
  void ShiftSampleIndicesInPhrases(int first, int last, int delta);
  // The sample's notes go, each with the note-off that ends it.
  void RemoveSampleFromPhrases(int sampleIndex);
  void SwapSamplesInPhrases(int first, int second);
  void RemoveSliceCommandsFromPhrases(int sampleIndex, int slice);
  void ShiftSliceCommandsInPhrases(int sampleIndex, int first, int last, int delta);
  void SwapSliceCommandsInPhrases(int sampleIndex, int first, int second);
  // Every note equal to a pair's source (as it was before) becomes its target, the last pair
  // winning; the empty note 121 also empties instrument, volume, panning and delay.
  void RemapNotesInPhrases(const std::vector<std::pair<int, int>>& notes);
  // The column's instrument is empty or the sample, and its note and velocity (the volume,
  // 127 when empty or above 126) select no other sample in the keyzones.
  bool NoteColumnPlaysOnlySample(const TPatternLineNoteColumn& column, int sampleIndex) const;
  // Every note column of the line does (a line without note columns does).
  bool LinePlaysOnlySample(const TPatternLine& line, int sampleIndex) const;

  // -1 for none.
  TObservableBaseType<int> mSelectedPhraseIndex{-1};

private:
  void OnSelectedPhraseIndexChanged();
  void OnPhraseAdded(TObservable* sender, int code);
  void OnPhraseRemoved(TObservable* sender, int code);
  void OnPhraseNameChanged(TObservable* sender, int code);
  void OnPhraseScriptStateChanged(TObservable* sender, int code);
  void WatchPhrase(TInstrumentPhrase& phrase, bool watch);
  void AfterListChange();
  void RecordUnrecordedValuesAsTheyAre();
  // The phrase references at first..last moved by delta: map, macro mappings, patterns.
  void ShiftPhraseReferences(int first, int last, int delta);
  TPhraseInstrumentContext* OwningInstrument() const;
  TSongContext* OwningSong() const;
  TPatternPool* OwningPatternPool() const;

  TPtr<TDocumentList<TInstrumentPhrase>> mpPhrases;
  TPtr<TInstrumentPhraseMap> mpPhraseMap;
  TObservableBang mSelectedPhraseChanged;
  TObservableBang mPhraseNamesChanged;
  TObservableBang mPhrasesChanged;
  TObservableBaseType<bool> mHasPhrases{false};
  TObservableBaseType<bool> mHasScriptErrors{false};
  TObservableBaseType<int> mActivePhraseProgram{0};
  bool mApplyingProgram = false;
  TWeakPtr<TInstrumentPhrase> mpSelectedPhrase;
  // Guards the program entry: held for the call through it, so a short wait on any thread.
  TSpinLock mPlayerProgramLock;
  TPlayerProgramFunction mpPlayerProgramFunction = nullptr;
  void* mpPlayerProgramReceiver = nullptr;
  std::atomic<int> mPlayingPhraseIndex{-1};
};
