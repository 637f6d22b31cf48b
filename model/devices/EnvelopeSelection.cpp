/*
 * Passes the will-change and did-change notices of both positions on through one bang, so a call
 * that writes both can announce a state in between.
 */
#include "model/devices/EnvelopeSelection.h"

#include "document/NamingRules.h"

#include <algorithm>

TEnvelopeSelection::TEnvelopeSelection() {
  AddObservableMember(mCursorPos, MemberNameToElementName(TString(u"mCursorPos")), kXmlReadWrite | kUndoable);
  AddObservableMember(mRangePos, MemberNameToElementName(TString(u"mRangePos")), kXmlReadWrite | kUndoable);
  mCursorPos.AddNotifier(this, &TEnvelopeSelection::OnPositionChanged, TObservable::kDeliverDirect);
  mRangePos.AddNotifier(this, &TEnvelopeSelection::OnPositionChanged, TObservable::kDeliverDirect);
  InitTypeName();
}

void TEnvelopeSelection::OnPositionChanged(TObservable*, int code) {
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    mSelectionChanged.Notify(code);
  }
}

void TEnvelopeSelection::Clear() {
  mRangePos = -1;
  mCursorPos = -1;
}

void TEnvelopeSelection::SetCursor(int time) {
  mCursorPos = time;
  mRangePos = time;
}

void TEnvelopeSelection::SetRange(int a, int b) {
  mCursorPos = std::min(a, b);
  mRangePos = std::max(a, b);
}

void TEnvelopeSelection::ClampTo(int last) {
  // A negative last sends every cursor into this branch, so std::clamp below is reached only with
  // its bounds in order. With last 15, a selection 4..20 becomes 4..15, while 18..20 is cleared.
  if (mCursorPos.Value() > last || mCursorPos.Value() < 0) {
    Clear();
    return;
  }
  if (mRangePos.Value() != -1) {
    mRangePos = std::clamp(mRangePos.Value(), 0, last);
  }
}
