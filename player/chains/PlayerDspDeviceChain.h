#pragma once

// TPlayerDspDeviceChain: the audio side of one device chain (a track's, a sample effect
// chain's, or a chain inside a sub-chain device).
//
// This form holds what the devices read of their chain while they process: the offset of the
// sub-block being processed (meta devices time their targets by it), the line delay a pending
// immediate parameter change carries on to the devices it drives, and the sub-chain device
// that holds the chain (null for track and sample effect chains). Audio thread.

class TDspDevice;

class TPlayerDspDeviceChain {
public:
  TPlayerDspDeviceChain() = default;
  explicit TPlayerDspDeviceChain(TDspDevice* parentDevice) : mpParentDevice(parentDevice) {}
  TPlayerDspDeviceChain(const TPlayerDspDeviceChain&) = delete;
  TPlayerDspDeviceChain& operator=(const TPlayerDspDeviceChain&) = delete;

  TDspDevice* ParentDevice() const { return mpParentDevice; }

  int CurrentSubBlockOffset() const { return mCurrentSubBlockOffset; }
  void SetCurrentSubBlockOffset(int frames) { mCurrentSubBlockOffset = frames; }
  // In 1/256 line; 0 when none is pending.
  int PendingLineDelay() const { return mPendingLineDelay; }
  void SetPendingLineDelay(int lineDelay) { mPendingLineDelay = lineDelay; }

private:
  TDspDevice* mpParentDevice = nullptr;
  int mCurrentSubBlockOffset = 0;
  int mPendingLineDelay = 0;
};
