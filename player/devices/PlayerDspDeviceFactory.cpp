/*
 * Turns a document device into its audio device by trying creators registered by class name, then
 * fallback creators that decide for themselves. An empty pointer means that no creator took the
 * document.
 */
#include "player/devices/PlayerDspDeviceFactory.h"

#include "model/devices/FilterDevice.h"
#include "player/chains/DspDevice.h"

void TPlayerDspDeviceFactory::RegisterCreators(const std::vector<TCreatorEntry>& entries) {
  mCreators.insert(mCreators.end(), entries.begin(), entries.end());
}

void TPlayerDspDeviceFactory::RegisterFallbackCreator(TCreator creator) {
  if (creator) {
    mFallbackCreators.push_back(creator);
  }
}

TPtr<TDspDevice> TPlayerDspDeviceFactory::CreateDevice(TFilterDevice* document, int flag) const {
  if (!document) {
    return TPtr<TDspDevice>();
  }
  const TString className = document->CppTypeName();
  for (const TCreatorEntry& entry : mCreators) {
    // The first matching entry with a creator decides: its result is returned even when null, and
    // the fallbacks are not asked.
    if (entry.mClassName == className && entry.mCreator) {
      return TPtr<TDspDevice>(entry.mCreator(document, flag));
    }
  }
  // A fallback declines by returning null, which passes the document on to the next one in
  // registration order.
  for (TCreator creator : mFallbackCreators) {
    if (TDspDevice* device = creator(document, flag)) {
      return TPtr<TDspDevice>(device);
    }
  }
  return TPtr<TDspDevice>();
}
