#pragma once

// TPatternSequenceSelection: a range of sequence entries, first to last; -1 in the first
// means nothing is selected. SelectionChanged is notified with 2 and 3 around every change.

#include "document/DocumentNode.h"
#include "document/Observable.h"
#include "document/ObservableValue.h"

class TPatternSequenceSelection : public TDocumentNode {
public:
  TPatternSequenceSelection();

  void Clear();
  // A selection starting outside 0..last is cleared; the end is kept inside 0..last.
  void ClampTo(int last);
  // The two positions in any order.
  void SetRange(int first, int second);
  bool IsEmpty() const { return mCursorPos.Value() < 0; }
  TObservableBang& SelectionChanged() { return mSelectionChanged; }

  TObservableBaseType<int> mCursorPos{-1};
  TObservableBaseType<int> mRangePos{-1};

private:
  void OnMemberChanged(TObservable* sender, int code);

  TObservableBang mSelectionChanged;
};
