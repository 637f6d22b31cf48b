#pragma once

// TPlayerDspDeviceChain: the audio side of a device list (a track's chain or a sample effect
// chain), its devices in document order; a track's first device is the track's mixer device.
//
// This form builds one TDspDevice per document device when it is made and lets its owner
// insert and remove devices on the audio thread; it processes nothing. Its device list keeps
// room for kReservedDevices devices, so that insertions up to that count allocate nothing.
// Audio thread, except construction and destruction.

#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"

#include <vector>

class TDspDevice;
class TFilterDeviceContainer;
class TPlayerInstrument;
class TPlayerSong;
class TPlayerTrack;

class TPlayerDspDeviceChain : public TAudioObject {
public:
  static constexpr int kReservedDevices = 64;

  // The owner track, or the owner instrument for a sample effect chain (the other null).
  TPlayerDspDeviceChain(TPlayerSong* song, TPlayerTrack* track, TPlayerInstrument* instrument,
                        TFilterDeviceContainer* devices);
  ~TPlayerDspDeviceChain() override;

  int DeviceCount() const { return static_cast<int>(mDevices.size()); }
  TDspDevice* Device(int index) const { return mDevices[static_cast<std::size_t>(index)].Get(); }

  // Audio thread. An index outside 0..count is clamped into it.
  void InsertDevice(TDspDevice* device, int index);
  // Nothing for an index outside the chain. The device is released through the GUI role.
  void RemoveDevice(int index);

  void SetSampleRate(int rate) { mSampleRate = rate; }
  void SetBlockSize(int frames) { mBlockSize = frames; }

private:
  TPlayerSong* mpSong;
  TPlayerTrack* mpTrack;
  TPlayerInstrument* mpInstrument;
  std::vector<TPtr<TDspDevice>> mDevices;
  int mSampleRate = 0;
  int mBlockSize = 0;
};
