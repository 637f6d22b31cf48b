#pragma once

// The meta device the device and song tests link with: an "*LFO" kind with the given number of
// links, registering every member of its first link.

#include "model/devices/MetaDevice.h"
#include "model/devices/MetaDeviceLink.h"

class TTestMetaDevice : public TMetaDevice {
public:
  explicit TTestMetaDevice(int links) : TMetaDevice(TString(u"*LFO"), TString(u"*LFO"), TString(), links) {
    RegisterLinkTrack();
    RegisterLinkEffect();
    RegisterLinkParameter();
    RegisterLinkMin();
    RegisterLinkMax();
    RegisterLinkScaling();
    InitTypeName();
  }
  TTestMetaDevice() : TTestMetaDevice(1) {}
};
