/*
 * Hands each block to a single inner chain, which is fetched when the device is attached to its
 * chain; before that, the processing calls leave the buffers and the output signal flag alone.
 */
#include "player/routing/RodudiDspDevice.h"

#include "model/devices/RodudiDevice.h"

TRodudiDspDevice::TRodudiDspDevice(TRodudiDevice* document) : TSubChainDspDevice(document) {}

void TRodudiDspDevice::OnAttachedToChain() {
  BuildInnerChains();
  // When the build yields the same chain again, the held pointer stays as it is.
  if (Chain(0) != mpInnerChain.Get()) {
    mpInnerChain = TPtr<TPlayerDspDeviceChain>(Chain(0));
  }
}

void TRodudiDspDevice::Process(float* left, float* right, int frames) {
  if (mpInnerChain) {
    SetBlockOutputSignal(mpInnerChain->Process(BlockInputSignal(), left, right, frames));
  }
}

void TRodudiDspDevice::ProcessBypassed(float* left, float* right, int frames) {
  if (mpInnerChain) {
    SetBlockOutputSignal(mpInnerChain->ProcessBypassed(BlockInputSignal(), left, right, frames));
  }
}

TDspDevice* CreateRodudiDspDevice(TFilterDevice* document, int flag) {
  auto* rodudi = dynamic_cast<TRodudiDevice*>(document);
  return rodudi ? new TRodudiDspDevice(rodudi) : nullptr;
}
