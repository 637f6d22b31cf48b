#pragma once

// TRodudiDspDevice: the audio side of the Rodudi: its one inner chain processes the device's
// buffers in place, as if its devices stood in the enclosing chain; bypassed, only what the
// inner devices do while bypassed runs. With one chain there is nothing to align.
//
// Threads and real time as TSubChainDspDevice.

#include "player/routing/SubChainDspDevice.h"

class TRodudiDevice;

class TRodudiDspDevice : public TSubChainDspDevice {
public:
  explicit TRodudiDspDevice(TRodudiDevice* document);

  void OnAttachedToChain() override;
  void Process(float* left, float* right, int frames) override;
  void ProcessBypassed(float* left, float* right, int frames) override;

  TPlayerDspDeviceChain* InnerChain() const { return mpInnerChain.Get(); }

private:
  TPtr<TPlayerDspDeviceChain> mpInnerChain;
};

// The audio device factory's creator for Rodudi documents.
TDspDevice* CreateRodudiDspDevice(TFilterDevice* document, int flag);
