#include "model/instrument/InstrumentMidiInputProperties.h"

#include "document/NamingRules.h"

TInstrumentMidiInputProperties::TInstrumentMidiInputProperties() {
  AddObservableMember(mDeviceName, MemberNameToElementName(TString(u"mDeviceName")),
                      kXmlReadWrite | kUndoable);
  InitTypeName();
  mDeviceName.AddNotifier(this, &TInstrumentMidiInputProperties::OnPropertyChanged);
}

TInstrumentMidiInputProperties::~TInstrumentMidiInputProperties() {
  mDeviceName.RemoveNotifier(this, &TInstrumentMidiInputProperties::OnPropertyChanged);
}

void TInstrumentMidiInputProperties::OnPropertyChanged(TObservable* sender, int code) {
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    mChanged.Notify(code);
  }
}
