#pragma once

// TInstrumentPhraseMapping: one entry of an instrument's phrase map: a note range that plays
// one phrase of the phrase generator (by index), with its own trigger options (a copy of the
// phrase's own when the mapping was made). The range is stored as given; either bound may be
// the lower one where containment is tested.
//
// GUI thread only; the player mirrors mappings through notifications.

#include "base/core/Ptr.h"
#include "document/DocumentNode.h"
#include "document/Observable.h"
#include "document/ObservableValue.h"
#include "model/phrase/InstrumentPhraseTriggerOptions.h"

class TInstrumentPhrase;
class TPhraseGeneratorParts;

class TInstrumentPhraseMapping : public TDocumentNode {
public:
  TInstrumentPhraseMapping();
  ~TInstrumentPhraseMapping() override;

  // The phrase at mPhraseIndex in the generator that owns the map; null outside a generator
  // and for an index outside the phrase list.
  TInstrumentPhrase* GetPhrase() const;
  TPhraseGeneratorParts* OwningGenerator() const;
  // Undo step "Update Phrase Mapping": the start, then the end; no check of order or bounds.
  void SetNoteRange(int start, int end);
  // The smaller and the larger bound.
  int LowNote() const;
  int HighNote() const;
  bool ContainsNote(int note) const { return note >= LowNote() && note <= HighNote(); }

  TInstrumentPhraseTriggerOptions& TriggerOptions() const { return *mpTriggerOptions; }
  // Codes 2 and 3 around every change of mNoteRangeStart or mNoteRangeEnd.
  TObservableBang& RangeChangedObservable() { return mRangeChanged; }

  TObservableBaseType<int> mPhraseIndex{0};
  TObservableBaseType<int> mNoteRangeStart{0};
  TObservableBaseType<int> mNoteRangeEnd{119};

private:
  void OnRangeChanged(TObservable* sender, int code);

  TPtr<TInstrumentPhraseTriggerOptions> mpTriggerOptions{new TInstrumentPhraseTriggerOptions()};
  TObservableBang mRangeChanged;
};
