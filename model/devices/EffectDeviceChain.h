#pragma once

// TEffectDeviceChain: what the two effect chains share, a sequencer track's
// (TTrackFilterDeviceChain) and a sample generator's FX chain (TSampleFilterDeviceChain): a mixer
// device first, presets as effect-chain files ("*.xkvt") in the libraries' "Effect Chains"
// folders, and copies of another chain's devices taken in as moved to this chain. GUI thread.

#include "model/devices/FilterDeviceContainer.h"

class TEffectDeviceChain : public TFilterDeviceContainer {
public:
  TString PresetTypeName() const override;
  std::vector<TPresetFolder> PresetFolderNames() const override;
  TDirectory PresetFolderName() const override;
  TString PresetFileFilter() const override;
  TStringDeque PresetFileExtensions() const override;

  bool HasMixerDevice() const override { return true; }
  bool CanCombineIntoRodudi() const override { return true; }
  // Copies of the other chain's devices but its mixer, those this chain accepts, each told it
  // moved to another chain and instrument and then prepared (PrepareMovedCopy); links between
  // the copies follow their new positions. The first copy that fails ends the copying.
  void AppendDevicesFrom(TFilterDeviceContainer* source) override;

protected:
  // What an accepted copy loses before it goes in; by default nothing.
  virtual void PrepareMovedCopy(TFilterDevice& copy) {}
};
