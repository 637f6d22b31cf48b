/*
 * Finds the instrument a device belongs to by climbing from its chain to the outermost one, and
 * falls back on the song index when that chain is not an instrument's sample effect chain.
 */
#include "model/devices/meta/LinkedSongInstrument.h"

#include "document/DocumentRoot.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/SubChainDevice.h"
#include "model/devices/SubChainDeviceChain.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/song/KorvaneSong.h"

TKorvaneInstrument* ResolveLinkedSongInstrument(const TFilterDevice& device, int linkedIndex) {
  TFilterDeviceContainer* chain = TFilterDevice::GetOwningDeviceContainer(&device);
  if (!chain) {
    return nullptr;
  }
  // Up through the sub-chains of enclosing devices to the outermost chain.
  while (auto* innerChain = dynamic_cast<TSubChainDeviceChain*>(chain)) {
    TSubChainDevice* holder = innerChain->OwningDevice();
    TFilterDeviceContainer* outer = holder ? TFilterDevice::GetOwningDeviceContainer(holder) : nullptr;
    // A holder that sits in no container ends the climb; chain is then still a sub-chain, so the
    // index decides.
    if (!outer) {
      break;
    }
    chain = outer;
  }
  // Ownership wins over linkedIndex, and a chain without a generator yields null instead of trying
  // the index.
  if (dynamic_cast<TSampleFilterDeviceChain*>(chain)) {
    const TInstrumentSampleGenerator* generator = GetOwningSampleGenerator(chain);
    return generator ? generator->GetInstrument() : nullptr;
  }
  const auto* song = dynamic_cast<const TKorvaneSong*>(device.GetDocumentRoot());
  // This also turns away -1, the index that names no instrument.
  if (!song || linkedIndex < 0 || linkedIndex >= song->Instruments().Count()) {
    return nullptr;
  }
  return song->GetInstrument(linkedIndex);
}
