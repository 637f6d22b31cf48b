#include "model/instrument/InstrumentMidiInputProperties.h"

#include "document/NamingRules.h"

TInstrumentMidiInputProperties::TInstrumentMidiInputProperties() {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddObservableMember(mDeviceName, MemberNameToElementName(TString(u"mDeviceName")), kSavedAndUndone);
  AddObservableMember(mChannel, MemberNameToElementName(TString(u"mChannel")), kSavedAndUndone);
  AddObservableMember(mNoteRangeStart, MemberNameToElementName(TString(u"mNoteRangeStart")), kSavedAndUndone);
  AddObservableMember(mNoteRangeEnd, MemberNameToElementName(TString(u"mNoteRangeEnd")), kSavedAndUndone);
  AddObservableMember(mAssignedTrack, MemberNameToElementName(TString(u"mAssignedTrack")), kSavedAndUndone);
  InitTypeName();
  for (TObservable* member : Members()) {
    member->AddNotifier(this, &TInstrumentMidiInputProperties::OnPropertyChanged);
  }
}

TInstrumentMidiInputProperties::~TInstrumentMidiInputProperties() {
  for (TObservable* member : Members()) {
    member->RemoveNotifier(this, &TInstrumentMidiInputProperties::OnPropertyChanged);
  }
}

std::vector<TObservable*> TInstrumentMidiInputProperties::Members() {
  return {&mDeviceName, &mChannel, &mNoteRangeStart, &mNoteRangeEnd, &mAssignedTrack};
}

void TInstrumentMidiInputProperties::OnPropertyChanged(TObservable* sender, int code) {
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    mChanged.Notify(code);
  }
}
