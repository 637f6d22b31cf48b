#pragma once

// TInstrumentMidiInputProperties: which MIDI input reaches the instrument. This form holds
// the input device's name, the track the instrument's input plays on and the one change event
// of the properties.

#include "document/DocumentNode.h"
#include "document/Observable.h"
#include "document/ObservableValue.h"

#include <vector>

class TInstrumentMidiInputProperties : public TDocumentNode {
public:
  TInstrumentMidiInputProperties();
  ~TInstrumentMidiInputProperties() override;

  // Codes 2 and 3 around every change of the properties.
  TObservableBang& ChangedObservable() { return mChanged; }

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

  TObservableBang mChanged;
};
