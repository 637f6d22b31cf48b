#include "player/instrument/PlayerInstrumentMidiGenerator.h"

#include "model/instrument/InstrumentMidiGenerator.h"

TPlayerInstrumentMidiGenerator::TPlayerInstrumentMidiGenerator(TInstrumentMidiGenerator* generator)
    : mpGenerator(generator), mHasOutputDevice(generator->HasOutputDevice()) {
  // Direct, so that the flag is current before the audio side hears of the change that made it.
  generator->mDeviceName.AddNotifier(this, &TPlayerInstrumentMidiGenerator::OnDeviceNameChanged,
                                     TObservable::kDeliverDirect);
}

TPlayerInstrumentMidiGenerator::~TPlayerInstrumentMidiGenerator() = default;

void TPlayerInstrumentMidiGenerator::OnDeviceNameChanged(TObservable* sender, int code) {
  if (code == TObservable::kDidChange) {
    mHasOutputDevice.store(mpGenerator->HasOutputDevice(), std::memory_order_relaxed);
  }
}
