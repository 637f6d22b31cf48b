/*
 * Translates between a device's place in the song and the index its chain has among sibling
 * chains. CanAddressOtherChains decides whether siblings exist, and the other two functions first
 * ask it, together with song membership, before they use the owning chain. OwnChainIndex and
 * ChainByIndex must treat the kinds of chain alike, or an index from one would resolve to the
 * wrong chain in the other.
 */
#include "model/devices/MetaDeviceAddressing.h"

#include "model/SongContext.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/SubChainDevice.h"
#include "model/devices/SubChainDeviceChain.h"

namespace {

// Only devices inside a song address other chains.
bool AddressesInSong(const TFilterDevice* device) {
  return CanAddressOtherChains(device) && OwningSongContext(*device);
}

}  // namespace

bool CanAddressOtherChains(const TFilterDevice* device) {
  const TFilterDeviceContainer* chain = device ? TFilterDevice::GetOwningDeviceContainer(device) : nullptr;
  if (!chain) {
    return false;
  }
  const auto* innerChain = dynamic_cast<const TSubChainDeviceChain*>(chain);
  if (!innerChain) {
    return true;
  }
  const TSubChainDevice* holder = innerChain->OwningDevice();
  // With a single inner chain there is no sibling to name, so links inside it stay within that
  // chain.
  return holder && holder->ChainCount() > 1;
}

int OwnChainIndex(const TFilterDevice* device) {
  if (!AddressesInSong(device)) {
    return -1;
  }
  // The chain needs no null check here, since AddressesInSong already fails without one.
  const TFilterDeviceContainer* chain = TFilterDevice::GetOwningDeviceContainer(device);
  if (chain->ChainPlace() != TFilterDeviceContainer::kChainPlaceNone) {
    return chain->PlaceIndex();
  }
  if (const auto* innerChain = dynamic_cast<const TSubChainDeviceChain*>(chain)) {
    return innerChain->GetChainIndex();
  }
  return -1;
}

TFilterDeviceContainer* ChainByIndex(const TFilterDevice* device, int index) {
  if (!AddressesInSong(device) || index < 0) {
    return nullptr;
  }
  const TFilterDeviceContainer* chain = TFilterDevice::GetOwningDeviceContainer(device);
  if (chain->ChainPlace() != TFilterDeviceContainer::kChainPlaceNone) {
    return chain->PlaceChainAt(index);
  }
  if (const auto* innerChain = dynamic_cast<const TSubChainDeviceChain*>(chain)) {
    const TSubChainDevice* holder = innerChain->OwningDevice();
    // The upper bound is checked here for inner chains; for the placed chains above, the index
    // goes on to PlaceChainAt.
    return holder && index < holder->ChainCount() ? &holder->Chain(index) : nullptr;
  }
  return nullptr;
}
