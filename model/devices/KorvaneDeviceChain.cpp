/*
 * Takes the effect type names once, at construction, and narrows the inherited device list to
 * them.
 */
#include "model/devices/KorvaneDeviceChain.h"

#include "model/devices/FilterDeviceFactory.h"

TKorvaneDeviceChain::TKorvaneDeviceChain() {
  const std::vector<TString> typeNames = SortedDeviceTypeNames(TString(u"Audio/Effects"));
  if (!typeNames.empty()) {
    Devices().SetAllowedClasses(typeNames);
  }
  InitTypeName();
}
