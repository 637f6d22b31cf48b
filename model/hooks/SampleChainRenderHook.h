#pragma once

// TSampleChainRenderHook: the render of an effect device chain into the selected sample, which
// needs the player engine and the audio driver, both out of the model's and the editor's reach.
// The shell's render (TSampleChainRender of shell/startup/SampleChainRender.h) registers it in
// its instance's slot while it lives; until then, and while it cannot render, the processor's
// "Process DSP chain on Sample" is not offered.
//
//   if (TSampleChainRenderHook* render = TSampleChainRenderHook::Instance()) {
//     render->RenderDeviceChain(*song, *sample, instrumentIndex);
//   }
//
// Registration and every call happen on the GUI thread of the instance.

#include "model/ModelGlobalStorageSlots.h"
#include "model/hooks/HookSlots.h"

class TKorvaneSong;
class TSample;

class TSampleChainRenderHook
    : public TRegisteredHook<TSampleChainRenderHook, kGlobalStorageSlotSampleChainRenderHook> {
public:
  virtual ~TSampleChainRenderHook() = default;

  // There is a player to render through; without one the command is not offered.
  virtual bool CanRender() const = 0;

  // Runs the sample's selection (all of it without one) of the channels it selects through
  // the chain the editor preferences choose and replaces it by the result, inside the
  // caller's undo step. Reports through status messages; throws nothing.
  virtual void RenderDeviceChain(TKorvaneSong& song, TSample& sample, int instrument) = 0;
};
