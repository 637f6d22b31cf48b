#include "player/instrument/PlayerInstrumentSampleGenerator.h"

#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "player/engine/PlayerEngine.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/song/PlayerSong.h"

TPlayerInstrumentSampleGenerator::TPlayerInstrumentSampleGenerator(TPlayerInstrument* instrument,
                                                                   TInstrumentSampleGenerator* generator)
    : mpInstrument(instrument) {
  mMixerTracks.reserve(kMixerTrackListRoom);
  mPreviousMixerTracks.reserve(kMixerTrackListRoom);
  TDocumentList<TSampleFilterDeviceChain>& chains = generator->DeviceChains();
  for (int chain = 0; chain < chains.Count(); ++chain) {
    mChainRoutings.push_back(std::make_unique<TAudioValue<int>>(instrument, &chains.At(chain)->mRoutingIndex));
  }
}

TPlayerInstrumentSampleGenerator::~TPlayerInstrumentSampleGenerator() = default;

void TPlayerInstrumentSampleGenerator::SetTrackIndex(int index, bool notify) {
  if (mChainRoutings.empty()) {
    return;
  }
  if (mRoutingTrackIndex != -1) {
    mTrackIndex = index;
    return;
  }
  if (index == mTrackIndex) {
    return;
  }
  mTrackIndex = index;
  mpInstrument->Song().Engine().RequestMixerReplan();
}
