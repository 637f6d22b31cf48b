/*
 * Configures the shared band equaliser for ten bands, then sets its type name.
 */
#include "model/devices/eq/Eq10Device.h"

TString Eq10DeviceName() { return TString(u"EQ 10"); }

TEq10Device::TEq10Device()
    : TEqBandsDevice(Eq10DeviceName(), TString(u"EQ10_00"), kBandCount, kDefaultFrequencies, kDefaultBandWidths) {
  InitTypeName();
}
