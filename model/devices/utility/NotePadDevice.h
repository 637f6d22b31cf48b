#pragma once

// TNotePadDevice ("Notepad"): text notes kept in a device chain; the audio passes untouched.
//
// Saved member after "IsActive": "Paragraphs", one string per paragraph, in order; recorded
// for undo and watched for preset changes. GUI thread.

#include "document/ObservableList.h"
#include "document/ObservableValue.h"
#include "model/devices/EffectDevice.h"

class TNotePadDevice : public TEffectDevice {
public:
  static TString DeviceName();

  TNotePadDevice();

  // Removes the last paragraph until none is left, each removal an edit of its own.
  void ResetPropertiesToDefaults() override;

  TObservableList<TObservableBaseType<TString>> mParagraphs;
};
