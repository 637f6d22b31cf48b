#pragma once

// TPlayerInstrumentMidiGenerator: the audio side of an instrument's external MIDI output.
//
// It keeps whether the generator names an output device and the output's index, looked up by
// name in the device layer (the first output of that name; -1 for an empty name or none) when
// the name or the device list changes: a changed index first stops the song's held MIDI
// output notes and afterwards rebuilds the tracks' MIDI device players. It also holds the
// audio copies of the channel, instrument type, delay, program, bank, bank order, transpose and
// note length. The tracks' MIDI device players read them on the Audio role.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"
#include "dsp/audio/AudioValue.h"

#include <atomic>

class TAudioAndMidiDevicesHook;
class TInstrumentMidiGenerator;
class TObservable;
class TPlayerInstrumentParts;
class TPlayerInstrumentSongContext;

class TPlayerInstrumentMidiGenerator : public TAudioObject {
public:
  // Song and instrument may be null (a generator mirrored outside a playing song).
  TPlayerInstrumentMidiGenerator(TPlayerInstrumentSongContext* song, TPlayerInstrumentParts* instrument,
                                 TInstrumentMidiGenerator* generator);
  ~TPlayerInstrumentMidiGenerator() override;

  bool HasOutputDevice() const { return mHasOutputDevice.load(std::memory_order_relaxed); }
  // The output device's index in the device layer; -1 for none (or a name no device has).
  int OutputDeviceIndex() const { return mOutputDeviceIndex.load(std::memory_order_relaxed); }
  // Active when the output resolves to a device.
  bool IsActive() const { return OutputDeviceIndex() != -1; }

  TAudioValue<int> mChannel;
  TAudioValue<int> mInstrumentType;
  TAudioValue<int> mDelay;
  TAudioValue<int> mProgram;
  TAudioValue<int> mBank;
  TAudioValue<int> mBankOrder;
  TAudioValue<int> mTranspose;
  TAudioValue<int> mLength;

private:
  void UpdateHasOutputDevice();
  // The name or the device list changed (Audio role).
  void FollowOutputDevices();
  int LookUpOutputDevice() const;

  TPlayerInstrumentSongContext* mpSong;
  TPlayerInstrumentParts* mpInstrument;
  // Held, as the other generators hold their parts of the document: the instrument may let go
  // of the document before this generator goes, and its destructor still leaves the name.
  TPtr<TInstrumentMidiGenerator> mpGenerator;
  // The device layer whose device list is watched.
  TAudioAndMidiDevicesHook* mpDevices;
  std::atomic<bool> mHasOutputDevice;
  std::atomic<int> mOutputDeviceIndex{-1};
};
