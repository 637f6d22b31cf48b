#pragma once

// TInstrumentMidiInputProperties: which MIDI input reaches the instrument: the input device,
// the channel, the key range and the track the input plays on. While a device is named it
// stays open in the MIDI layer (one user per instrument; the layer counts users per name).
//
// GUI thread.

#include "document/DocumentNode.h"
#include "document/Observable.h"
#include "document/ObservableValue.h"

#include <vector>

class TInstrumentMidiInputProperties : public TDocumentNode {
public:
  TInstrumentMidiInputProperties();
  ~TInstrumentMidiInputProperties() override;

  // Codes 2 and 3 around every change of any of the five members.
  TObservableBang& ChangedObservable() { return mChanged; }
  // Codes 2 and 3 around every change of the note range's start or end.
  TObservableBang& NoteRangeChangedObservable() { return mNoteRangeChanged; }

  // The input device; empty for none.
  TObservableBaseType<TString> mDeviceName;
  bool HasInputDevice() const { return !mDeviceName.Value().IsEmpty(); }

  // The channel 0..15 taken; -1 takes all.
  TObservableBaseType<char> mChannel{-1};
  // The notes taken; the start may lie above the end, the smaller is the low end.
  TObservableBaseType<int> mNoteRangeStart{0};
  TObservableBaseType<int> mNoteRangeEnd{119};
  // The track index the input plays on; -1 for none.
  TObservableBaseType<int> mAssignedTrack{-1};

private:
  std::vector<TObservable*> Members();
  void OnPropertyChanged(TObservable* sender, int code);
  void OnNoteRangeChanged(TObservable* sender, int code);
  void OnDeviceNameChanged(TObservable* sender, int code);

  TObservableBang mChanged;
  TObservableBang mNoteRangeChanged;
};
