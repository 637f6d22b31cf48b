#pragma once

// The devices that send a chain's signal to another chain, as the layers below the routing
// devices see them: TPlayerSendDevice (the send devices, TMultiSendDspDevice of
// player/routing/) and TPlayerSideChainSender (the side-chain device, TSideChainDspDevice). An
// instrument's delay compensation sets their delays and a sample chain asks whether a send takes
// its output; both find them among a chain's devices by their kind (TDspDevice::IsSendDevice,
// IsSideChainDevice) and reach them through these interfaces instead of the routing headers.
//
//   if (device->IsSendDevice()) {
//     if (auto* send = dynamic_cast<TPlayerSendDevice*>(device)) {
//       send->SetSendPathDelay(slot, samples, true);
//     }
//   }
//
// Audio role, as the devices' structure; none of it is called per sample.

class TDspDevice;
class TPlayerDspDeviceChain;

class TPlayerSendDevice {
public:
  // The send slots, one per document output.
  virtual int SlotCount() const = 0;
  // The receiving chain of a slot; null for none, a receiver past the last send track or one
  // that does not lie after the source.
  virtual TPlayerDspDeviceChain* ResolveReceiver(int slot) const = 0;
  // The device takes its chain's output: it is the first active send device of the chain that
  // mutes all its slots.
  virtual bool MutesChainOutput() const = 0;
  // The delay compensation's delays of a slot's send path and of its source path.
  virtual void SetSendPathDelay(int slot, int samples, bool crossfade) = 0;
  virtual void SetSourcePathDelay(int slot, int samples, bool crossfade) = 0;

protected:
  TPlayerSendDevice() = default;
  TPlayerSendDevice(const TPlayerSendDevice&) = default;
  TPlayerSendDevice& operator=(const TPlayerSendDevice&) = default;
  ~TPlayerSendDevice() = default;
};

class TPlayerSideChainSender {
public:
  // The device that receives the side-chain signal; null for none.
  virtual TDspDevice* FindTargetDevice() const = 0;
  // The delay compensation's delay of the sent signal.
  virtual void SetSendDelay(int frames) = 0;

protected:
  TPlayerSideChainSender() = default;
  TPlayerSideChainSender(const TPlayerSideChainSender&) = default;
  TPlayerSideChainSender& operator=(const TPlayerSideChainSender&) = default;
  ~TPlayerSideChainSender() = default;
};
