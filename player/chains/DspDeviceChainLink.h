#pragma once

// TDspDeviceChainLink: what a device reads and sets of the chain that holds it: the chain
// itself, the device that holds the chain (a sub-chain device; none for an outermost chain), the
// offset of the sub-block the running device processes, and the line delay of the parameter
// change being applied. The chain (TPlayerDspDeviceChain) derives from it, so the device base
// holds this link instead of the chain's header; the devices above the base read the chain
// through TDspDevice::ParentChain as before.
//
//   device->SetParentChain(this);                      // in the chain
//   ...
//   mpChainLink->SetCurrentSubBlockOffset(offset);     // in the device's block
//
// The sub-block offset and the pending line delay on the thread that runs the chain, the rest
// as the chain's structure (Audio role).

class TDspDevice;
class TPlayerDspDeviceChain;

class TDspDeviceChainLink {
public:
  TPlayerDspDeviceChain* Chain() const { return mpChain; }
  TDspDevice* ParentDevice() const { return mpParentDevice; }
  int CurrentSubBlockOffset() const { return mCurrentSubBlockOffset; }
  void SetCurrentSubBlockOffset(int frames) { mCurrentSubBlockOffset = frames; }
  // In 1/256 line; 0 when none is pending.
  int PendingLineDelay() const { return mPendingLineDelay; }
  void SetPendingLineDelay(int lineDelay) { mPendingLineDelay = lineDelay; }

protected:
  TDspDeviceChainLink(TPlayerDspDeviceChain* chain, TDspDevice* parentDevice)
      : mpChain(chain), mpParentDevice(parentDevice) {}
  TDspDeviceChainLink(const TDspDeviceChainLink&) = delete;
  TDspDeviceChainLink& operator=(const TDspDeviceChainLink&) = delete;
  // Never deleted through the link.
  ~TDspDeviceChainLink() = default;

private:
  TPlayerDspDeviceChain* mpChain;
  TDspDevice* mpParentDevice;
  int mPendingLineDelay = 0;
  int mCurrentSubBlockOffset = 0;
};
