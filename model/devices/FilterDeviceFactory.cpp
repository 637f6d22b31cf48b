#include "model/devices/FilterDeviceFactory.h"

void TFilterDeviceFactory::AddDescriptionListener(void* receiver, TDescriptionCallback added,
                                                  TDescriptionCallback changed, const TString& pathPrefix) {
  mListeners.push_back({receiver, added, changed, pathPrefix});
}

void TFilterDeviceFactory::RemoveDescriptionListener(void* receiver, TDescriptionCallback added,
                                                     TDescriptionCallback changed,
                                                     const TString& pathPrefix) {
  for (auto it = mListeners.begin(); it != mListeners.end(); ++it) {
    if (it->mReceiver == receiver && it->mAdded == added && it->mChanged == changed &&
        it->mPathPrefix == pathPrefix) {
      mListeners.erase(it);
      return;
    }
  }
}
