/*
 * Builds the audio-side counterparts of a sample generator document and answers lookups on them.
 * The constructor fills samples, modulation sets and chain routings in document order, then makes
 * the split map, which later resolves a note and velocity to samples. Device chains are not made
 * there; they arrive through InsertDeviceChain. Voices add their direct output to one shared mix
 * buffer, whose filled flag tells whether anything was mixed since the last clear.
 */
#include "player/voices/PlayerInstrumentSampleGenerator.h"

#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "player/chains/PlayerSampleDspDeviceChain.h"
#include "player/engine/PlayerEngine.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/modulation/PlayerSampleModulationSet.h"
#include "player/song/PlayerSong.h"
#include "player/voices/PlayerSample.h"
#include "player/voices/PlayerSampleSplitMap.h"

#include <algorithm>

// The instrument must already be able to return its song, since samples and modulation sets are
// given it here. They also receive this object while it is still being built, before the split map
// exists.
TPlayerInstrumentSampleGenerator::TPlayerInstrumentSampleGenerator(TPlayerInstrument* instrument,
                                                                   TInstrumentSampleGenerator* generator)
    : mpInstrument(instrument), mpDocument(generator) {
  // Reserved up front so that the lists can grow to this many entries without allocating.
  mMixerTracks.reserve(kMixerTrackListRoom);
  mPreviousMixerTracks.reserve(kMixerTrackListRoom);
  TDocumentList<TSample>& samples = generator->Samples();
  mSamples.reserve(static_cast<std::size_t>(samples.Count()));
  for (int index = 0; index < samples.Count(); ++index) {
    mSamples.push_back(TPtr<TPlayerSample>(new TPlayerSample(&instrument->Song(), this, index, samples.At(index))));
  }
  TDocumentList<TSampleModulationSet>& sets = generator->ModulationSets();
  mModulationSets.reserve(static_cast<std::size_t>(sets.Count()));
  for (int index = 0; index < sets.Count(); ++index) {
    mModulationSets.push_back(
        TPtr<TPlayerSampleModulationSet>(new TPlayerSampleModulationSet(&instrument->Song(), this, sets.At(index))));
  }
  TDocumentList<TSampleFilterDeviceChain>& chains = generator->DeviceChains();
  for (int chain = 0; chain < chains.Count(); ++chain) {
    mChainRoutings.push_back(std::make_unique<TAudioValue<int>>(instrument, &chains.At(chain)->mRoutingIndex));
  }
  // After the samples: the map orders their keyzones at once.
  mpSplitMap = new TPlayerSampleSplitMap(this, generator);
}

// Defaulted here, where the included headers complete types that the class header only
// forward-declares.
TPlayerInstrumentSampleGenerator::~TPlayerInstrumentSampleGenerator() = default;

TPlayerSample* TPlayerInstrumentSampleGenerator::Sample(int index) const {
  if (index < 0 || index >= SampleCount()) {
    return nullptr;
  }
  return mSamples[static_cast<std::size_t>(index)].Get();
}

TPlayerSampleModulationSet* TPlayerInstrumentSampleGenerator::ModulationSet(int index) const {
  if (index < 0 || index >= ModulationSetCount()) {
    return nullptr;
  }
  return mModulationSets[static_cast<std::size_t>(index)].Get();
}

TPlayerSampleDspDeviceChain* TPlayerInstrumentSampleGenerator::DeviceChain(int index) const {
  if (index < 0 || index >= DeviceChainCount()) {
    return nullptr;
  }
  return mDeviceChains[static_cast<std::size_t>(index)].Get();
}

void TPlayerInstrumentSampleGenerator::InsertDeviceChain(TPlayerSampleDspDeviceChain* chain, int index) {
  // An index below 0 inserts at the front, one past the end appends. Chains behind the new one
  // move up by one index.
  const int at = std::clamp(index, 0, DeviceChainCount());
  mDeviceChains.insert(mDeviceChains.begin() + at, TPtr<TPlayerSampleDspDeviceChain>(chain));
}

void TPlayerInstrumentSampleGenerator::SetMaxBlockSize(int frames) {
  mMixBuffer.SetNumFrames(frames);
  mMixBuffer.Clear();
  mMixBufferFilled = false;
}

void TPlayerInstrumentSampleGenerator::MixIntoDirectBuffer(const float* left, const float* right, int frames,
                                                           int offset) {
  // Frames beyond the buffer's end are cut off. With a buffer of 128 frames, offset 100 and 64
  // frames, only the first 28 source frames are added.
  const int end = std::min(offset + frames, mMixBuffer.NumFrames());
  const TSpinLockGuard guard(&mMixBufferLock);
  float* mixLeft = mMixBuffer.Left();
  float* mixRight = mMixBuffer.Right();
  // The source starts at its own frame 0, while the destination starts at the offset. Adding
  // instead of assigning keeps what other voices already mixed.
  for (int frame = offset; frame < end; ++frame) {
    mixLeft[frame] += left[frame - offset];
    mixRight[frame] += right[frame - offset];
  }
  mMixBufferFilled = true;
}

void TPlayerInstrumentSampleGenerator::ClearMixBuffer() {
  mMixBuffer.Clear();
  // Buffer and flag are reset together, so a cleared buffer does not still count as filled.
  mMixBufferFilled = false;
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
  // Zones can overlap, so one note may yield several samples; the first sliced one settles the
  // answer.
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
  // An unchanged index ends here, so repeated calls for the same track cause no further
  // replanning.
  if (index == mTrackIndex) {
    return;
  }
  mTrackIndex = index;
  mpInstrument->Song().Engine().RequestMixerReplan();
}
