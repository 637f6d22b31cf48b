#include "player/voices/PlayerInstrumentSampleGenerator.h"

#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "player/engine/PlayerEngine.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/song/PlayerSong.h"
#include "player/voices/PlayerSample.h"
#include "player/voices/PlayerSampleSplitMap.h"

TPlayerInstrumentSampleGenerator::TPlayerInstrumentSampleGenerator(TPlayerInstrument* instrument,
                                                                   TInstrumentSampleGenerator* generator)
    : mpInstrument(instrument), mpDocument(generator) {
  mMixerTracks.reserve(kMixerTrackListRoom);
  mPreviousMixerTracks.reserve(kMixerTrackListRoom);
  TDocumentList<TSample>& samples = generator->Samples();
  mSamples.reserve(static_cast<std::size_t>(samples.Count()));
  for (int index = 0; index < samples.Count(); ++index) {
    mSamples.push_back(TPtr<TPlayerSample>(new TPlayerSample(&instrument->Song(), this, index, samples.At(index))));
  }
  TDocumentList<TSampleFilterDeviceChain>& chains = generator->DeviceChains();
  for (int chain = 0; chain < chains.Count(); ++chain) {
    mChainRoutings.push_back(std::make_unique<TAudioValue<int>>(instrument, &chains.At(chain)->mRoutingIndex));
  }
  // After the samples: the map orders their keyzones at once.
  mpSplitMap = new TPlayerSampleSplitMap(this, generator);
}

TPlayerInstrumentSampleGenerator::~TPlayerInstrumentSampleGenerator() = default;

TPlayerSample* TPlayerInstrumentSampleGenerator::Sample(int index) const {
  if (index < 0 || index >= SampleCount()) {
    return nullptr;
  }
  return mSamples[static_cast<std::size_t>(index)].Get();
}

void TPlayerInstrumentSampleGenerator::RebuildSplitMap() {
  if (mpSplitMap) {
    mpSplitMap->Rebuild();
  }
}

bool TPlayerInstrumentSampleGenerator::MapsSlicedSample(int note, int velocity) const {
  if (!mpSplitMap) {
    return false;
  }
  const int matches = mpSplitMap->CountMatches(0, note, velocity);
  for (int n = 0; n < matches; ++n) {
    const TPlayerSample* sample = mpSplitMap->GetMatch(0, note, velocity, n);
    if (sample && sample->IsSliced()) {
      return true;
    }
  }
  return false;
}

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
