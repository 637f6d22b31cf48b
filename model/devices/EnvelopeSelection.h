#pragma once

// TEnvelopeSelection: the selected span of an envelope, in the envelope's time units, from
// mCursorPos to mRangePos (-1 for none). The envelope owns it; the range tools read it
// (EnvelopeRangeTools.cpp). A selection-changed bang tells 2 before and 3 after every change
// of either position; the anchor is the envelope editor's, kept with the selection for
// extending it.
//
// GUI thread only.

#include "document/DocumentNode.h"
#include "document/Observable.h"
#include "document/ObservableValue.h"

class TEnvelopeSelection : public TDocumentNode {
public:
  TEnvelopeSelection();

  // mRangePos := -1, then mCursorPos := -1.
  void Clear();
  void SetCursor(int time);
  // The smaller position becomes the cursor, the larger the range end.
  void SetRange(int a, int b);
  bool IsValid() const { return mCursorPos.Value() != -1 && mRangePos.Value() != -1; }
  bool IsSinglePosition() const { return IsValid() && mCursorPos.Value() == mRangePos.Value(); }
  bool HasRange() const { return IsValid() && mCursorPos.Value() != mRangePos.Value(); }
  // A cursor outside 0..last clears the selection; else the range end is limited to 0..last.
  void ClampTo(int last);

  TObservableBang& SelectionChangedObservable() { return mSelectionChanged; }

  TObservableBaseType<int> mCursorPos{-1};
  TObservableBaseType<int> mRangePos{-1};
  int mAnchorPos = -1;

private:
  void OnPositionChanged(TObservable* sender, int code);

  TObservableBang mSelectionChanged;
};
