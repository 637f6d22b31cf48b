#pragma once

// TPlayerInstrumentMidiGenerator: the audio side of an instrument's external MIDI output.
//
// It keeps whether the generator names an output device and the output's index (looked up
// by name in the device layer when the name changes), and the audio copies of the channel,
// instrument type, delay, transpose and note length.

#include "dsp/audio/AudioObject.h"
#include "dsp/audio/AudioValue.h"

#include <atomic>

class TInstrumentMidiGenerator;
class TObservable;
class TPlayerInstrument;
class TPlayerSong;

class TPlayerInstrumentMidiGenerator : public TAudioObject {
public:
  // Song and instrument may be null (a generator mirrored outside a playing song).
  TPlayerInstrumentMidiGenerator(TPlayerSong* song, TPlayerInstrument* instrument, TInstrumentMidiGenerator* generator);
  ~TPlayerInstrumentMidiGenerator() override;

  bool HasOutputDevice() const { return mHasOutputDevice.load(std::memory_order_relaxed); }
  // The output device's index in the device layer; -1 for none (or a name no device has).
  int OutputDeviceIndex() const { return mOutputDeviceIndex.load(std::memory_order_relaxed); }
  // Active when the output resolves to a device.
  bool IsActive() const { return OutputDeviceIndex() != -1; }

  TAudioValue<int> mChannel;
  TAudioValue<int> mInstrumentType;
  TAudioValue<int> mDelay;
  TAudioValue<int> mTranspose;
  TAudioValue<int> mLength;

private:
  void OnDeviceNameChanged(TObservable* sender, int code);
  void ResolveOutputDevice();

  TPlayerSong* mpSong;
  TPlayerInstrument* mpInstrument;
  TInstrumentMidiGenerator* mpGenerator;
  std::atomic<bool> mHasOutputDevice;
  std::atomic<int> mOutputDeviceIndex{-1};
};
