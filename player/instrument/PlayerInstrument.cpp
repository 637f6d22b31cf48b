#include "player/instrument/PlayerInstrument.h"

#include "dsp/audio/AudioValue.h"
#include "model/instrument/KorvaneInstrument.h"

TPlayerInstrument::TPlayerInstrument(TPlayerSong* song, TKorvaneInstrument* instrument, int index)
    : mpSong(song), mIndex(index) {
  TDocumentList<TSampleFilterDeviceChain>& chains = instrument->SampleGenerator().DeviceChains();
  for (int chain = 0; chain < chains.Count(); ++chain) {
    mSampleChainRoutings.push_back(std::make_unique<TAudioValue<int>>(this, &chains.At(chain)->mRoutingIndex));
  }
}

TPlayerInstrument::~TPlayerInstrument() = default;

int TPlayerInstrument::SampleEffectChainRouting(int chain) const { return *mSampleChainRoutings[chain]; }
