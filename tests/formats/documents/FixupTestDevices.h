#pragma once

// Devices for the tests of links and macro mappings that upgrades renumber: a meta device with
// one link, devices that only carry a name links look for, and a sub-chain device with one
// inner chain and 8 macros. RegisterFixupTestDevices files them with the document classes so
// that documents holding them load.

#include "document/DocumentClassRegistry.h"
#include "model/devices/EffectDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MetaDevice.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/SubChainDevice.h"
#include "model/devices/SubChainDeviceChain.h"
#include "model/devices/SubChainDeviceMacroMapping.h"
#include "model/devices/SubChainDeviceMacroParameter.h"

// A meta device with one link, registered like the devices of that kind.
class TFixupMetaDevice : public TMetaDevice {
public:
  TFixupMetaDevice() : TMetaDevice(TString(u"*Meta"), TString(u"*Meta"), TString(), 1) {
    RegisterLinkTrack();
    RegisterLinkEffect();
    RegisterLinkParameter();
    InitTypeName();
  }
  // The link into the own chain at the stored position and parameter.
  void Point(int effect, int parameter) {
    Link(0).Track().mValue = -1.0f;
    Link(0).Effect().mValue = static_cast<float>(effect);
    Link(0).Parameter().mValue = static_cast<float>(parameter);
  }
  int StoredParameter() const { return static_cast<int>(Link(0).Parameter().mValue.Value()); }
};

// A device that only carries the name links look for.
class TFixupNamedDevice : public TEffectDevice {
public:
  explicit TFixupNamedDevice(const char16_t* name = u"Named") : TEffectDevice(TString(name), TString(name), TString()) {
    InitTypeName();
  }
};

// The named device as documents hold it.
class TFixupVivuzDevice : public TFixupNamedDevice {
public:
  TFixupVivuzDevice() : TFixupNamedDevice(u"*Vivuz") { InitTypeName(); }
};

// A sub-chain device with one inner chain and 8 macros under the given name.
class TFixupSubChainDevice : public TSubChainDevice {
public:
  explicit TFixupSubChainDevice(const char16_t* name = u"Rodudi") : TSubChainDevice(1, 8, TString(name), TString(name), TString()) {
    RegisterSubChainMembers(TString(u"DeviceChain"));
    InitTypeName();
  }
  TSubChainDeviceMacroMapping* AddMapping(int macro, int parameter) {
    const TPtr<TSubChainDeviceMacroMapping> mapping(new TSubChainDeviceMacroMapping());
    mapping->mDestChainIndex = 0;
    mapping->mDestDeviceIndex = 0;
    mapping->mDestParameterIndex = parameter;
    Macro(macro).AddMapping(mapping.Get());
    return mapping.Get();
  }
};


inline void RegisterFixupTestDevices() {
  RegisterDocumentClass<TFixupMetaDevice>(TString(u"TFixupMetaDevice"));
  RegisterDocumentClass<TFixupVivuzDevice>(TString(u"TFixupVivuzDevice"));
  RegisterDocumentClass<TFixupSubChainDevice>(TString(u"TFixupSubChainDevice"));
}
