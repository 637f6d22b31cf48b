#pragma once

// TPlayerInstrumentMidiGenerator: the audio side of an instrument's external MIDI output.
//
// This form keeps whether the generator names an output device, following the document.

#include "dsp/audio/AudioObject.h"

#include <atomic>

class TInstrumentMidiGenerator;
class TObservable;

class TPlayerInstrumentMidiGenerator : public TAudioObject {
public:
  explicit TPlayerInstrumentMidiGenerator(TInstrumentMidiGenerator* generator);
  ~TPlayerInstrumentMidiGenerator() override;

  bool HasOutputDevice() const { return mHasOutputDevice.load(std::memory_order_relaxed); }

private:
  void OnDeviceNameChanged(TObservable* sender, int code);

  TInstrumentMidiGenerator* mpGenerator;
  std::atomic<bool> mHasOutputDevice;
};
