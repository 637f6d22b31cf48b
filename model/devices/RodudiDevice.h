#pragma once

// TRodudiDevice ("Rodudi"): the native device container: one inner device chain and 8 macros
// that drive parameters of the inner devices or of the Rodudi itself. Audio passes through the
// inner chain as if its devices stood in the enclosing chain. Saved members, in order:
// "Macros0" ... "Macros7", "NumActiveMacros", "ShowDevices", "DeviceChain". With a selected
// preset the device's link-target text is "D:" and the preset name.
//
// GUI thread.

#include "model/devices/SubChainDevice.h"

class TFilterDeviceContainer;

class TRodudiDevice : public TSubChainDevice {
public:
  static constexpr int kMacroCount = 8;

  TRodudiDevice();

  void OnAfterLoading(bool succeeded) override;
  // "D:" and the selected preset's name; empty without a selected preset.
  void UpdateLinkTargetName();

  // Moves the chain's devices after its fixed mixer into the Rodudi, which stands last in the
  // chain: those the Rodudi's chain refuses (side-chain and send devices) go behind it, in
  // reverse order of meeting them. Meta devices keep their destinations under the new indices.
  static void CombineChainIntoRodudi(TRodudiDevice* rodudi, TFilterDeviceContainer* chain);

private:
};
