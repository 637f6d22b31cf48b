#pragma once

// TKorvaneDeviceChain: the plain device chain, the root document of device chain files
// ("KorvaneDeviceChain"). It has no mixer device and accepts every device; its device list
// names as accepted classes the type names of every kind the device factory holds below
// "Audio/Effects" (the native effects and every hosted plug-in effect), sorted, as they were
// when the chain was built: kinds must be registered before a plain chain is made. Without
// any (or without a factory) the list keeps "TFilterDevice".

#include "model/devices/FilterDeviceContainer.h"

class TKorvaneDeviceChain : public TFilterDeviceContainer {
public:
  TKorvaneDeviceChain();
};
