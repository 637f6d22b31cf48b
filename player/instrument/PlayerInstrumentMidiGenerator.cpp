#include "player/instrument/PlayerInstrumentMidiGenerator.h"

#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/instrument/InstrumentMidiGenerator.h"

TPlayerInstrumentMidiGenerator::TPlayerInstrumentMidiGenerator(TPlayerSong* song, TPlayerInstrument* instrument,
                                                               TInstrumentMidiGenerator* generator)
    : mChannel(this, &generator->mChannel),
      mInstrumentType(this, &generator->mInstrumentType),
      mDelay(this, &generator->mDelay),
      mTranspose(this, &generator->mTranspose),
      mLength(this, &generator->mLength),
      mpSong(song),
      mpInstrument(instrument),
      mpGenerator(generator),
      mHasOutputDevice(generator->HasOutputDevice()) {
  ResolveOutputDevice();
  // Direct, so that the flag is current before the audio side hears of the change that made it.
  generator->mDeviceName.AddNotifier(this, &TPlayerInstrumentMidiGenerator::OnDeviceNameChanged,
                                     TObservable::kDeliverDirect);
}

TPlayerInstrumentMidiGenerator::~TPlayerInstrumentMidiGenerator() = default;

void TPlayerInstrumentMidiGenerator::OnDeviceNameChanged(TObservable* sender, int code) {
  if (code == TObservable::kDidChange) {
    mHasOutputDevice.store(mpGenerator->HasOutputDevice(), std::memory_order_relaxed);
    ResolveOutputDevice();
  }
}

void TPlayerInstrumentMidiGenerator::ResolveOutputDevice() {
  const TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
  const int index = devices && mpGenerator->HasOutputDevice() ? devices->MidiOutputDeviceIndex(mpGenerator->mDeviceName.Value()) : -1;
  mOutputDeviceIndex.store(index, std::memory_order_relaxed);
}
