#pragma once

// TSubChainDeviceChain: an inner chain of a sub-chain device (TSubChainDevice). It accepts the
// effect kinds the device factory held below "Audio/Effects" when it was built, but never a
// side-chain or multi-send device, never the device that holds it, and nothing that a chain
// around it refuses. A device that arrives drops its track links, so a link is never carried
// into a chain where tracks mean something else.
//
// Inside a device with several chains the chain's index plays the part of a track index: the
// devices of the sibling chains hear of its inserts, removals and swaps as of a track's chain.
// It also keeps the macro mappings of its holding device that address its devices in step.
// GUI thread.

#include "document/ObservableValue.h"
#include "model/devices/FilterDeviceContainer.h"

class TSubChainDevice;
class TSubChainDeviceParts;

class TSubChainDeviceChain : public TFilterDeviceContainer {
public:
  TSubChainDeviceChain();

  // The holding device; null outside one. Built beside the device (SubChainDevice.cpp); the
  // chain's own code reaches it only as TSubChainDeviceParts.
  TSubChainDevice* OwningDevice() const;
  // The chain's index in the holding device; -1 without one.
  int GetChainIndex() const;

  bool AcceptsDevice(const TFilterDevice* device) const override;
  void OnWillInsertDevice(TFilterDevice* device, int index) override;
  void OnDeviceInserted(TFilterDevice* device, int index) override;
  void OnWillRemoveDevice(TFilterDevice* device, int index) override;
  void OnDeviceRemoved(TFilterDevice* device, int index) override;
  void OnDevicesSwapped(TFilterDevice* first, TFilterDevice* second) override;
  void PrepareDeviceFromClipboard(TFilterDevice* clipboardDevice, TFilterDevice* target) override;
  void OnDeviceIndicesShifted(const TRange<int>& range, int delta) override;
  void OnDeviceIndexRemoved(int index) override;
  void OnDeviceIndicesSwapped(int first, int second) override;

  // Not saved; nothing here writes it.
  TObservableBaseType<TString> mStatusText;
  // The name the holding device gives the chain by its mode ("Low", "Mid", ...); not saved,
  // empty for devices that name none.
  TObservableBaseType<TString> mChainName;

private:
  TSubChainDeviceParts* Parts() const;
  // The sibling chains of the holding device, when it has more than one chain.
  template <class TFunction>
  void ForEachSiblingChain(TFunction&& function) const;
  // The holding device's macro mappings that address this chain's devices, with their macro.
  template <class TFunction>
  void ForEachOwnMacroMapping(TFunction&& function) const;
};
