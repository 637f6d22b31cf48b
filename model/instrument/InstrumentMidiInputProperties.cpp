#include "model/instrument/InstrumentMidiInputProperties.h"

#include "document/NamingRules.h"

TInstrumentMidiInputProperties::TInstrumentMidiInputProperties() {
  AddObservableMember(mDeviceName, MemberNameToElementName(TString(u"mDeviceName")),
                      kXmlReadWrite | kUndoable);
  AddObservableMember(mAssignedTrack, MemberNameToElementName(TString(u"mAssignedTrack")),
                      kXmlReadWrite | kUndoable);
  InitTypeName();
  mDeviceName.AddNotifier(this, &TInstrumentMidiInputProperties::OnPropertyChanged);
  mAssignedTrack.AddNotifier(this, &TInstrumentMidiInputProperties::OnPropertyChanged);
}

TInstrumentMidiInputProperties::~TInstrumentMidiInputProperties() {
  mDeviceName.RemoveNotifier(this, &TInstrumentMidiInputProperties::OnPropertyChanged);
  mAssignedTrack.RemoveNotifier(this, &TInstrumentMidiInputProperties::OnPropertyChanged);
}

void TInstrumentMidiInputProperties::OnPropertyChanged(TObservable* sender, int code) {
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    mChanged.Notify(code);
  }
}
