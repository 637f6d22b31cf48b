#pragma once

// TSubChainDevice: the base of the devices that hold device chains of their own and macros
// that drive parameters inside them (the Rodudi: one chain, 8 macros; the Splitter: two chains,
// 16 macros). The numbers of chains and macros are fixed at construction; a derived device
// registers the members under its own element names (RegisterSubChainMembers helps).
//
// Loading first resets the device (empty chains, default macros), so that elements missing
// from the document keep their defaults; after loading, the mappings of the active macros flag
// their destinations. Track-device and sample events reach every device of every inner chain;
// the song's track events and the own chain's device events do not. GUI thread.

#include "base/core/Ptr.h"
#include "document/ObservableValue.h"
#include "model/devices/EffectDevice.h"
#include "model/devices/SubChainDeviceParts.h"

#include <vector>

class TFilterDeviceContainer;
class TSubChainDeviceChain;
class TSubChainDeviceMacroParameter;

class TSubChainDevice : public TEffectDevice, public TSubChainDeviceParts {
public:
  static constexpr int kDefaultActiveMacroCount = 4;

  TSubChainDevice(int chainCount, int macroCount, const TString& deviceName, const TString& displayName,
                  const TString& shortName);

  void OnBeforeLoading() override;
  void OnAfterLoading(bool succeeded) override;
  // Empties every chain (undoable), shows the devices of chain 0, monitors none, 4 active
  // macros named "Macro 1" ... without mappings.
  void ResetPropertiesToDefaults() override;
  void OnMovedToOtherChain() override;
  void OnMovedToOtherInstrument() override;
  void OnChainDevicesShifted(int chainIndex, const TRange<int>& range, int delta) override;
  void OnChainDeviceRemoved(int chainIndex, int index) override;
  void OnChainDevicesSwapped(int chainIndex, int first, int second) override;
  void OnSampleInserted(const TRange<int>& range, int delta) override;
  void OnSampleRemoved(int index) override;
  void OnSamplesSwapped(int first, int second) override;

  int ChainCount() const override { return static_cast<int>(mChains.size()); }
  TSubChainDeviceChain& Chain(int index) const { return *mChains[static_cast<std::size_t>(index)]; }
  TFilterDeviceContainer& InnerChain(int index) const override;
  // -1 when the chain is none of this device's.
  int IndexOfChain(const TFilterDeviceContainer* chain) const override;
  int MacroCount() const override { return static_cast<int>(mMacros.size()); }
  TSubChainDeviceMacroParameter& Macro(int index) const override {
    return *mMacros[static_cast<std::size_t>(index)];
  }

  // A parameter of a device directly in one of the inner chains, or one of this device's own
  // besides its macros and its on/off parameter.
  bool IsMappableParameter(const TFilterDeviceParameter* parameter) const;
  // Over all macros.
  int CountMappingsOf(const TFilterDeviceParameter* parameter) const override;
  // The macros with a mapping to the parameter, in macro order, each once; their names joined
  // with ", ".
  std::vector<TSubChainDeviceMacroParameter*> MacrosMapping(const TFilterDeviceParameter* parameter) const;
  TString MacroNamesMapping(const TFilterDeviceParameter* parameter) const;
  // Appends the hosted plug-ins that failed to open, in chain and device order, to the text
  // ("'Synth', 'Inner'('Pad')": a nested sub-chain device lists its own in brackets) and
  // counts them and the opened ones.
  void ListMissingPlugins(TString& text, int& missing, int& loaded) const;

  TObservableBaseType<bool> mShowDevices{true};
  TObservableBaseType<int> mCurrentlyVisibleChain{0};
  TObservableBaseType<int> mMonitorVisibleChain{-1};
  TObservableBaseType<int> mNumActiveMacros{kDefaultActiveMacroCount};
  // The macro the editor is mapping, -1 for none; an editing state, neither saved nor undone.
  TObservableBaseType<int> mMappingMacroIndex{-1};

protected:
  // Registers the show-devices flag, the chains (one chain under its element name, several as
  // "<name>0", "<name>1", ...), the visible and monitored chain (with several chains), the
  // macros as "Macro0", "Macro1", ... and the active macro count, saved and undoable.
  void RegisterSubChainMembers(const TString& chainElementName);

private:
  // Calls the hook on every device of every inner chain and on their compare presets.
  template <class... THookArguments, class... TArguments>
  void NotifyInnerDevices(void (TFilterDevice::*hook)(THookArguments...), TArguments&&... arguments);

  std::vector<TPtr<TSubChainDeviceChain>> mChains;
  std::vector<TPtr<TSubChainDeviceMacroParameter>> mMacros;
  int mDefaultActiveMacroCount = kDefaultActiveMacroCount;
};

// The hosted plug-ins of the chain's devices that failed to open, appended to the text as
// TSubChainDevice::ListMissingPlugins does, with both counts.
void ListMissingPluginsInChain(const TFilterDeviceContainer& chain, TString& text, int& missing, int& loaded);
