#pragma once

// TMultiSendDspDevice: the audio base of the send devices: per send slot a receiving track or
// sample effect chain and its compensation delay lines.
//
// This form answers only whether the device takes the whole signal of its chain (then the
// chain's own meters are not fed, the send feeds them): not yet.

#include "player/chains/DspDevice.h"

class TMultiSendDspDevice : public TDspDevice {
public:
  using TDspDevice::TDspDevice;

  bool IsSendDevice() const override { return true; }
  bool MutesChainOutput() const { return false; }
};
