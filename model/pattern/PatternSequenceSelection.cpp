/*
 * Keeps a range of entries as two undoable, saved values and passes the before and after codes of
 * either on as one bang. The methods write the two ends one after the other, so an observer can be
 * told while just one end is new.
 */
#include "model/pattern/PatternSequenceSelection.h"

#include "document/NamingRules.h"

#include <algorithm>

TPatternSequenceSelection::TPatternSequenceSelection() {
  const int flags = kXmlReadWrite | kUndoable;
  AddObservableMember(mCursorPos, MemberNameToElementName(TString(u"mCursorPos")), flags);
  AddObservableMember(mRangePos, MemberNameToElementName(TString(u"mRangePos")), flags);
  InitTypeName();
  for (TObservable* member : {static_cast<TObservable*>(&mCursorPos), static_cast<TObservable*>(&mRangePos)}) {
    member->AddNotifier(this, &TPatternSequenceSelection::OnMemberChanged, TObservable::kDeliverInObserverRole);
  }
}

void TPatternSequenceSelection::OnMemberChanged(TObservable* sender, int code) {
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    mSelectionChanged.Notify(code);
  }
}

void TPatternSequenceSelection::Clear() {
  mRangePos = -1;
  mCursorPos = mRangePos.Value();
}

// With last 4, the range 2..9 becomes 2..4, while 6..9 starts too late and is cleared; its end is
// then -1 and skips the clamp. A last of -1 clears whatever was selected.
void TPatternSequenceSelection::ClampTo(int last) {
  if (mCursorPos.Value() > last || mCursorPos.Value() < 0) {
    Clear();
  }
  if (mRangePos.Value() != -1) {
    mRangePos = std::clamp(mRangePos.Value(), 0, std::max(last, 0));
  }
}

void TPatternSequenceSelection::SetRange(int first, int second) {
  mCursorPos = std::min(first, second);
  mRangePos = std::max(first, second);
}
