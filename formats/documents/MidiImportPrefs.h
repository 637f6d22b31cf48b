#pragma once

// TMidiImportPrefs: what the import of a standard MIDI file creates: instruments, controller
// devices, the pattern length, and the MIDI output device given to new instruments.

#include "document/DocumentNode.h"
#include "document/ObservableValue.h"

class TMidiImportPrefs : public TDocumentNode {
public:
  TMidiImportPrefs();
  ~TMidiImportPrefs() override;

  // Copies every value through its observable, so observers hear of each change; assigning
  // the object to itself changes nothing.
  TMidiImportPrefs& operator=(const TMidiImportPrefs& other);

  TObservableBaseType<bool> mCreateInstruments{true};
  TObservableBaseType<bool> mCreateMidiCCDevices{true};
  TObservableBaseType<int> mLinesPerPattern{64};
  TObservableBaseType<TString> mMidiDeviceName;
};
