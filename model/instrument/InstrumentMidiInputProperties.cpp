/*
 * Saves, undoes and reports an instrument's MIDI input settings, and keeps the named input device
 * open while they name it. Every change of a member runs through OnPropertyChanged to the general
 * event, and the two range ends also feed an event of their own. A change of the device name
 * closes the old device before the value changes and opens the new one after it. The destructor
 * closes whatever is still named, so each open is paired with a close.
 */
#include "model/instrument/InstrumentMidiInputProperties.h"

#include "document/NamingRules.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"

TInstrumentMidiInputProperties::TInstrumentMidiInputProperties() {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddObservableMember(mDeviceName, LUMBO_MEMBER_ELEMENT_NAME(mDeviceName), kSavedAndUndone);
  AddObservableMember(mChannel, LUMBO_MEMBER_ELEMENT_NAME(mChannel), kSavedAndUndone);
  AddObservableMember(mNoteRangeStart, LUMBO_MEMBER_ELEMENT_NAME(mNoteRangeStart), kSavedAndUndone);
  AddObservableMember(mNoteRangeEnd, LUMBO_MEMBER_ELEMENT_NAME(mNoteRangeEnd), kSavedAndUndone);
  AddObservableMember(mAssignedTrack, LUMBO_MEMBER_ELEMENT_NAME(mAssignedTrack), kSavedAndUndone);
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
  // No name change follows to close the device, so the last name is closed here.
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
  // The name is read afresh at each code: the old one before the change, the new one after. Going
  // from "A" to empty closes "A" and opens nothing; going from empty to "B" only opens "B".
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
