#include "model/phrase/InstrumentPhraseMapping.h"

#include "base/text/Placeholders.h"
#include "document/NamingRules.h"

#include <algorithm>

TInstrumentPhraseMapping::TInstrumentPhraseMapping() {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddObservableMember(mPhraseIndex, LUMBO_MEMBER_ELEMENT_NAME(mPhraseIndex), kSavedAndUndone);
  AddObservableMember(mNoteRangeStart, LUMBO_MEMBER_ELEMENT_NAME(mNoteRangeStart), kSavedAndUndone);
  AddObservableMember(mNoteRangeEnd, LUMBO_MEMBER_ELEMENT_NAME(mNoteRangeEnd), kSavedAndUndone);
  AddNodeMember(mpTriggerOptions.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpTriggerOptions), kSavedAndUndone);
  InitTypeName();
  mNoteRangeStart.AddNotifier(this, &TInstrumentPhraseMapping::OnRangeChanged, TObservable::kDeliverDirect);
  mNoteRangeEnd.AddNotifier(this, &TInstrumentPhraseMapping::OnRangeChanged, TObservable::kDeliverDirect);
}

TInstrumentPhraseMapping::~TInstrumentPhraseMapping() {
  mNoteRangeStart.RemoveNotifier(this, &TInstrumentPhraseMapping::OnRangeChanged);
  mNoteRangeEnd.RemoveNotifier(this, &TInstrumentPhraseMapping::OnRangeChanged);
}

void TInstrumentPhraseMapping::OnRangeChanged(TObservable* sender, int code) {
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    mRangeChanged.Notify(code);
  }
}

void TInstrumentPhraseMapping::SetNoteRange(int start, int end) {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Update Phrase Mapping")), 0.0f);
  mNoteRangeStart = start;
  mNoteRangeEnd = end;
}

int TInstrumentPhraseMapping::LowNote() const { return std::min(mNoteRangeStart.Value(), mNoteRangeEnd.Value()); }

int TInstrumentPhraseMapping::HighNote() const { return std::max(mNoteRangeStart.Value(), mNoteRangeEnd.Value()); }
