#pragma once

// TSubChainDeviceParts: what the parts of a sub-chain device (its inner chains, its macros and
// their mappings) ask of the device that holds them: its chains and macros by index, which of its
// chains a chain is, and how many of its macros map a parameter. The device (TSubChainDevice)
// implements it and makes the parts; a part finds it as its holding device, so that no part
// includes the device.
//
// GUI thread.

class TFilterDeviceContainer;
class TFilterDeviceParameter;
class TSubChainDeviceMacroParameter;

class TSubChainDeviceParts {
public:
  virtual int ChainCount() const = 0;
  virtual TFilterDeviceContainer& InnerChain(int index) const = 0;
  // -1 when the chain is none of this device's.
  virtual int IndexOfChain(const TFilterDeviceContainer* chain) const = 0;
  virtual int MacroCount() const = 0;
  virtual TSubChainDeviceMacroParameter& Macro(int index) const = 0;
  // Over all macros.
  virtual int CountMappingsOf(const TFilterDeviceParameter* parameter) const = 0;

protected:
  TSubChainDeviceParts() = default;
  virtual ~TSubChainDeviceParts() = default;
  TSubChainDeviceParts(const TSubChainDeviceParts&) = delete;
  TSubChainDeviceParts& operator=(const TSubChainDeviceParts&) = delete;
};
