#pragma once

// TInstrumentMidiGenerator: the external MIDI output an instrument plays. This form holds
// the output device's name.

#include "document/DocumentNode.h"
#include "document/ObservableValue.h"

class TInstrumentMidiGenerator : public TDocumentNode {
public:
  TInstrumentMidiGenerator();
  ~TInstrumentMidiGenerator() override;

  bool HasOutputDevice() const { return !mDeviceName.Value().IsEmpty(); }

  // The output device; empty for none. Its codes 2 and 3 are the generator's change events.
  TObservableBaseType<TString> mDeviceName;
};
