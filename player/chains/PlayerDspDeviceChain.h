#pragma once

// TPlayerDspDeviceChain: the audio side of one device chain (a track's, a sample effect
// chain's, or a chain inside a sub-chain device), its devices in document order; a track's
// first device is the track's mixer device.
//
// This form holds what the devices read of their chain while they process: the offset of the
// sub-block being processed (meta devices time their targets by it), the line delay a pending
// immediate parameter change carries on to the devices it drives, and the sub-chain device
// that holds the chain (null for track and sample effect chains). A chain made for a document
// device list builds one plain TDspDevice per document device (until devices come from the
// device factory) and lets its owner insert and remove devices on the audio thread; its list
// keeps room for kReservedDevices devices. It processes nothing. Audio thread, except
// construction and destruction.

#include "base/core/Ptr.h"

#include <vector>

class TDspDevice;
class TFilterDeviceContainer;
class TPlayerInstrument;
class TPlayerSong;
class TPlayerTrack;

class TPlayerDspDeviceChain {
public:
  static constexpr int kReservedDevices = 64;

  TPlayerDspDeviceChain() = default;
  explicit TPlayerDspDeviceChain(TDspDevice* parentDevice) : mpParentDevice(parentDevice) {}
  // The chain of a track, or of an instrument's sample effect chain (the other owner null).
  TPlayerDspDeviceChain(TPlayerSong* song, TPlayerTrack* track, TPlayerInstrument* instrument,
                        TFilterDeviceContainer* devices);
  ~TPlayerDspDeviceChain();
  TPlayerDspDeviceChain(const TPlayerDspDeviceChain&) = delete;
  TPlayerDspDeviceChain& operator=(const TPlayerDspDeviceChain&) = delete;

  TDspDevice* ParentDevice() const { return mpParentDevice; }

  int CurrentSubBlockOffset() const { return mCurrentSubBlockOffset; }
  void SetCurrentSubBlockOffset(int frames) { mCurrentSubBlockOffset = frames; }
  // In 1/256 line; 0 when none is pending.
  int PendingLineDelay() const { return mPendingLineDelay; }
  void SetPendingLineDelay(int lineDelay) { mPendingLineDelay = lineDelay; }

  // ---- the devices
  int DeviceCount() const { return static_cast<int>(mDevices.size()); }
  TDspDevice* Device(int index) const { return mDevices[static_cast<std::size_t>(index)].Get(); }
  // Audio thread. An index outside 0..count is clamped into it. A track's chain attaches the
  // playing song's device notifiers.
  void InsertDevice(TDspDevice* device, int index);
  // Nothing for an index outside the chain. The device is released through the GUI role.
  void RemoveDevice(int index);

  void SetSampleRate(int rate) { mSampleRate = rate; }
  void SetBlockSize(int frames) { mBlockSize = frames; }

private:
  TDspDevice* mpParentDevice = nullptr;
  int mCurrentSubBlockOffset = 0;
  int mPendingLineDelay = 0;
  TPlayerSong* mpSong = nullptr;
  TPlayerTrack* mpTrack = nullptr;
  TPlayerInstrument* mpInstrument = nullptr;
  std::vector<TPtr<TDspDevice>> mDevices;
  int mSampleRate = 0;
  int mBlockSize = 0;
};
