#pragma once

// TInstrumentPhraseMap: the phrase generator's key map: mappings of note ranges to phrases,
// each with its own trigger options, used in the generator's "Keymap" mode. Its editing
// operations keep the mappings in ascending note order and free of overlaps (SetNoteRange of a
// single mapping does not), so that the mapping at a position and the gap before it mean
// something. Positions, bounds and the size of a move are the caller's to keep valid.
//
//   map.CreateInitialPhrase();        // one phrase over 0..119, selected
//   if (map.CanInsertMappingAt(1)) map.InsertNewPhrase(1, nullptr);
//
// GUI thread only; the player mirrors mappings and trigger options through notifications.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/DocumentList.h"
#include "document/DocumentNode.h"
#include "document/Observable.h"
#include "document/ObservableValue.h"
#include "model/phrase/InstrumentPhraseMapping.h"

class TInstrumentPhrase;
class TPhraseGeneratorParts;

class TInstrumentPhraseMap : public TDocumentNode {
public:
  // The key an instrument preview plays.
  static constexpr int kPreviewNote = 48;

  TInstrumentPhraseMap();
  ~TInstrumentPhraseMap() override;

  // Read where it stands inside a step, the selection becomes part of the step as it was before
  // and as it is after, as the phrase generator's does.
  void OnBeforeLoading() override;
  // The stored selection stays as read; only the reference follows it.
  void OnAfterLoading(bool succeeded) override;

  TDocumentList<TInstrumentPhraseMapping>& Mappings() const { return *mpMappings; }
  TPhraseGeneratorParts* OwningGenerator() const;

  // ---- queries
  // Null for an index outside the list.
  TInstrumentPhraseMapping* GetSelectedMapping() const;
  // The first mapping whose range holds C-4; -1 for none.
  int FindMappingForPreviewNote() const;
  // The first mapping whose range end is at least the note; the count for none.
  int InsertionIndexForNote(int note) const;
  int IndexOfMapping(const TInstrumentPhraseMapping* mapping) const;
  // Whether the gap before the position holds a free note (note 0 alone before the first
  // mapping does not count).
  bool CanInsertMappingAt(int position) const;

  // ---- selection
  // In a generator, selecting a mapping selects its phrase.
  void SelectMapping(int index);
  void UpdateSelectedMappingReference();

  // ---- editing, each one undo step of its name
  // "Create Initial Phrase": every mapping removed, a new phrase mapped over 0..119, selected.
  TInstrumentPhraseMapping* CreateInitialPhrase();
  // "Insert New Phrase": a mapping over the gap before the position, for the phrase or (none
  // given) a new phrase appended to the generator; the selection is left.
  TInstrumentPhraseMapping* InsertNewPhrase(int position, TInstrumentPhrase* phrase);
  // "Remove Phrase": the mapping goes, its phrase stays.
  void RemoveMapping(int position);
  // "Move Phrase Mappings": the block first..last moved by delta notes, clamped before the next
  // mapping when moving up, overlaps pushed away; the block's move in the list.
  int MoveMappings(int first, int last, int delta);
  // Mappings whose phrase index lies in first..last get index + delta.
  void ShiftPhraseIndices(int first, int last, int delta);

  // Codes 2 and 3 when mappings are added, removed or swapped and when a mapping's phrase
  // index or range changes.
  TObservableBang& MappingsChangedObservable() { return mMappingsChanged; }
  // Code 3 when the selected mapping object changes.
  TObservableBang& SelectedMappingChangedObservable() { return mSelectedMappingChanged; }

  TObservableBaseType<int> mSelectedMappingIndex{-1};

private:
  void OnMappingAdded(TObservable* sender, int code);
  void OnMappingRemoved(TObservable* sender, int code);
  void OnMappingsSwapped(TObservable* sender, int code);
  void OnMappingValueChanged(TObservable* sender, int code);
  void Watch(TInstrumentPhraseMapping& mapping, bool watch);

  TPtr<TDocumentList<TInstrumentPhraseMapping>> mpMappings;
  TObservableBang mMappingsChanged;
  TObservableBang mSelectedMappingChanged;
  TWeakPtr<TInstrumentPhraseMapping> mpSelectedMapping;
};
