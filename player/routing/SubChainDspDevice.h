#pragma once

// TSubChainDspDevice: the audio base of the devices that hold inner device chains (Rodudi,
// Splitter). Engine notifications reaching it go to every inner device; its latency is the
// largest latency sum of its chains.
//
// This form holds the inner chains, in order, so that senders and meta devices inside them
// can find their siblings: AddChain takes one in (Audio role, between blocks).

#include "base/core/Ptr.h"
#include "player/chains/DspDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"

#include <vector>

class TSubChainDspDevice : public TDspDevice {
public:
  TSubChainDspDevice(TFilterDevice* document, TSleepMode sleepMode) : TDspDevice(document, sleepMode) {}

  int ChainCount() const { return static_cast<int>(mChains.size()); }
  TPlayerDspDeviceChain* Chain(int index) const {
    return index >= 0 && index < ChainCount() ? mChains[static_cast<std::size_t>(index)].Get() : nullptr;
  }
  // -1 when the chain is not one of this device's.
  int ChainIndexOf(const TPlayerDspDeviceChain* chain) const {
    for (int index = 0; index < ChainCount(); ++index) {
      if (mChains[static_cast<std::size_t>(index)].Get() == chain) {
        return index;
      }
    }
    return -1;
  }
  void AddChain(TPlayerDspDeviceChain* chain) { mChains.emplace_back(chain); }

  int InnerDeviceCount() const override {
    int count = 0;
    for (const TPtr<TPlayerDspDeviceChain>& chain : mChains) {
      count += chain->DeviceCount();
    }
    return count;
  }

private:
  std::vector<TPtr<TPlayerDspDeviceChain>> mChains;
};
