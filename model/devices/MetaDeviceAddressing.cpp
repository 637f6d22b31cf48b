#include "model/devices/MetaDeviceAddressing.h"

#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/SubChainDevice.h"
#include "model/devices/SubChainDeviceChain.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackFilterDeviceChain.h"

namespace {

const TKorvaneSong* SongOfAddressingDevice(const TFilterDevice* device) {
  return CanAddressOtherChains(device) ? dynamic_cast<const TKorvaneSong*>(device->GetDocumentRoot()) : nullptr;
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
  return holder && holder->ChainCount() > 1;
}

int OwnChainIndex(const TFilterDevice* device) {
  const TKorvaneSong* song = SongOfAddressingDevice(device);
  if (!song) {
    return -1;
  }
  const TFilterDeviceContainer* chain = TFilterDevice::GetOwningDeviceContainer(device);
  if (dynamic_cast<const TTrackFilterDeviceChain*>(chain)) {
    return song->Tracks().IndexOf(chain->GetParentNode());
  }
  if (const auto* sampleChain = dynamic_cast<const TSampleFilterDeviceChain*>(chain)) {
    return GetSampleFxChainIndex(sampleChain);
  }
  if (const auto* innerChain = dynamic_cast<const TSubChainDeviceChain*>(chain)) {
    return innerChain->GetChainIndex();
  }
  return -1;
}

TFilterDeviceContainer* ChainByIndex(const TFilterDevice* device, int index) {
  const TKorvaneSong* song = SongOfAddressingDevice(device);
  if (!song || index < 0) {
    return nullptr;
  }
  const TFilterDeviceContainer* chain = TFilterDevice::GetOwningDeviceContainer(device);
  if (dynamic_cast<const TTrackFilterDeviceChain*>(chain)) {
    return index < song->Tracks().Count() ? &song->Tracks().At(index)->FilterDevices() : nullptr;
  }
  if (dynamic_cast<const TSampleFilterDeviceChain*>(chain)) {
    const TInstrumentSampleGenerator* generator = GetOwningSampleGenerator(chain);
    return generator && index < generator->DeviceChains().Count() ? generator->DeviceChains().At(index) : nullptr;
  }
  if (const auto* innerChain = dynamic_cast<const TSubChainDeviceChain*>(chain)) {
    const TSubChainDevice* holder = innerChain->OwningDevice();
    return holder && index < holder->ChainCount() ? &holder->Chain(index) : nullptr;
  }
  return nullptr;
}
