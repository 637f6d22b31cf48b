/*
 * Turns a device document into its audio device: creators registered for the document's class name
 * come first, then the fallbacks until one returns a device.
 */
#include "player/chains/PlayerDspDeviceFactory.h"

#include "model/devices/FilterDevice.h"
#include "player/chains/DspDevice.h"

void TPlayerDspDeviceFactory::RegisterFallbackCreator(TDspDeviceCreator creator) {
  if (creator) {
    mFallbackCreators.push_back(creator);
  }
}

TPtr<TDspDevice> TPlayerDspDeviceFactory::CreateDevice(TFilterDevice* document, int flag) const {
  if (!document) {
    return TPtr<TDspDevice>();
  }
  const TString className = document->CppTypeName();
  for (const TDspDeviceCreatorEntry& entry : mCreators) {
    if (entry.mClassName == className && entry.mCreator) {
      // The first usable match is final: if its creator returns null, the fallbacks are not asked.
      return TPtr<TDspDevice>(entry.mCreator(document, flag));
    }
  }
  for (TDspDeviceCreator creator : mFallbackCreators) {
    if (TDspDevice* device = creator(document, flag)) {
      return TPtr<TDspDevice>(device);
    }
  }
  return TPtr<TDspDevice>();
}
