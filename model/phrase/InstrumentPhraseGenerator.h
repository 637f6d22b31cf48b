#pragma once

// TInstrumentPhraseGenerator: the instrument's phrases and which one is selected. This form
// holds the list, the selection index and the selection event.

#include "base/core/Ptr.h"
#include "document/DocumentList.h"
#include "document/DocumentNode.h"
#include "document/Observable.h"
#include "document/ObservableValue.h"
#include "model/phrase/InstrumentPhrase.h"

class TInstrumentPhraseGenerator : public TDocumentNode {
public:
  TInstrumentPhraseGenerator();
  ~TInstrumentPhraseGenerator() override;

  // The phrase at mSelectedPhraseIndex; null when the index lies outside the list.
  TInstrumentPhrase* SelectedPhrase() const { return mpPhrases->At(mSelectedPhraseIndex.Value()); }
  TDocumentList<TInstrumentPhrase>& Phrases() const { return *mpPhrases; }

  // Code 2 before mSelectedPhraseIndex changes, code 3 after it changed.
  TObservableBang& SelectedPhraseObservable() { return mSelectedPhraseChanged; }

  // -1 for none.
  TObservableBaseType<int> mSelectedPhraseIndex{-1};

private:
  void OnSelectedPhraseIndexChanged(TObservable* sender, int code);

  TPtr<TDocumentList<TInstrumentPhrase>> mpPhrases;
  TObservableBang mSelectedPhraseChanged;
};
