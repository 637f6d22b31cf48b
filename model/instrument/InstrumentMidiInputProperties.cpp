#include "model/instrument/InstrumentMidiInputProperties.h"

#include "document/NamingRules.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"

TInstrumentMidiInputProperties::TInstrumentMidiInputProperties() {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddObservableMember(mDeviceName, MemberNameToElementName(TString(u"mDeviceName")), kSavedAndUndone);
  AddObservableMember(mChannel, MemberNameToElementName(TString(u"mChannel")), kSavedAndUndone);
  AddObservableMember(mNoteRangeStart, MemberNameToElementName(TString(u"mNoteRangeStart")), kSavedAndUndone);
  AddObservableMember(mNoteRangeEnd, MemberNameToElementName(TString(u"mNoteRangeEnd")), kSavedAndUndone);
  AddObservableMember(mAssignedTrack, MemberNameToElementName(TString(u"mAssignedTrack")), kSavedAndUndone);
  InitTypeName();
  mDeviceName.AddNotifier(this, &TInstrumentMidiInputProperties::OnDeviceNameChanged);
  mNoteRangeStart.AddNotifier(this, &TInstrumentMidiInputProperties::OnNoteRangeChanged);
  mNoteRangeEnd.AddNotifier(this, &TInstrumentMidiInputProperties::OnNoteRangeChanged);
  for (TObservable* member : Members()) {
    member->AddNotifier(this, &TInstrumentMidiInputProperties::OnPropertyChanged);
  }
}

TInstrumentMidiInputProperties::~TInstrumentMidiInputProperties() {
  for (TObservable* member : Members()) {
    member->RemoveNotifier(this, &TInstrumentMidiInputProperties::OnPropertyChanged);
  }
  mNoteRangeEnd.RemoveNotifier(this, &TInstrumentMidiInputProperties::OnNoteRangeChanged);
  mNoteRangeStart.RemoveNotifier(this, &TInstrumentMidiInputProperties::OnNoteRangeChanged);
  mDeviceName.RemoveNotifier(this, &TInstrumentMidiInputProperties::OnDeviceNameChanged);
  if (HasInputDevice()) {
    if (TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance()) {
      devices->CloseMidiInputDevice(mDeviceName.Value());
    }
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

void TInstrumentMidiInputProperties::OnNoteRangeChanged(TObservable* sender, int code) {
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    mNoteRangeChanged.Notify(code);
  }
}

void TInstrumentMidiInputProperties::OnDeviceNameChanged(TObservable* sender, int code) {
  if ((code != TObservable::kWillChange && code != TObservable::kDidChange) || !HasInputDevice()) {
    return;
  }
  if (TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance()) {
    if (code == TObservable::kWillChange) {
      devices->CloseMidiInputDevice(mDeviceName.Value());
    } else {
      devices->OpenMidiInputDevice(mDeviceName.Value());
    }
  }
}
