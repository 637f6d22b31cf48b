#include "model/devices/KorvaneDeviceChain.h"

#include "base/text/TextOrdering.h"
#include "model/devices/FilterDeviceFactory.h"

#include <algorithm>

TKorvaneDeviceChain::TKorvaneDeviceChain() {
  if (const TFilterDeviceFactory* factory = TFilterDeviceFactory::Instance()) {
    std::vector<TString> typeNames = factory->GetDeviceTypeNames(TString(u"Audio/Effects"));
    std::sort(typeNames.begin(), typeNames.end(),
              [](const TString& a, const TString& b) { return CompareStrings(a, b) < 0; });
    if (!typeNames.empty()) {
      Devices().SetAllowedClasses(typeNames);
    }
  }
  InitTypeName();
}

TKorvaneDeviceChain::~TKorvaneDeviceChain() = default;
