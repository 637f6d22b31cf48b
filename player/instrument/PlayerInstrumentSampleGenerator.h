#pragma once

// TPlayerInstrumentSampleGenerator: the audio side of an instrument's samples, keyzones,
// modulation sets and sample effect chains.
//
// This form holds the audio copies of the sample effect chains' output routings and the two
// track indices the playing song keeps: the trigger track and the routing track (the lowest
// track the chains route into; -1 while none does). Audio thread, except construction.

#include "dsp/audio/AudioValue.h"

#include <cstdint>
#include <memory>
#include <vector>

class TInstrumentSampleGenerator;
class TPlayerInstrument;

class TPlayerInstrumentSampleGenerator {
public:
  TPlayerInstrumentSampleGenerator(TPlayerInstrument* instrument, TInstrumentSampleGenerator* generator);
  ~TPlayerInstrumentSampleGenerator();

  int SampleEffectChainCount() const { return static_cast<int>(mChainRoutings.size()); }
  // The zero-based output pair the chain plays to; -1 for none.
  int SampleEffectChainRouting(int chain) const { return *mChainRoutings[static_cast<std::size_t>(chain)]; }

  // Whether one of the samples the key and velocity map yields for the note carries slices.
  // This form has no map: none does.
  bool MapsSlicedSample(int note, int velocity) const { return false; }

  int TrackIndex() const { return mTrackIndex; }
  int RoutingTrackIndex() const { return mRoutingTrackIndex; }
  // Acts only with a sample effect chain. With a routing track only stores the index; else a
  // changed index is stored and the engine mixer replans (the chains now play on another
  // track).
  void SetTrackIndex(int index, bool notify);
  // Stores the index without any of the setter's consequences.
  void SetTrackIndexDirectly(int index) { mTrackIndex = index; }
  // Recomputes the routing track and the routing between the chains; called before the
  // instrument is linked in. This form routes no chain into a track.
  void UpdateRoutingTrack() {}
  void RebuildChainRouting() {}

  // The engine mixer's list of the tracks the generator sounds on (routing track first), made
  // once per block, and the list of the block before; room for kMixerTrackListRoom entries.
  static constexpr std::size_t kMixerTrackListRoom = 256;
  std::vector<int32_t>& MixerTracks() { return mMixerTracks; }
  const std::vector<int32_t>& MixerTracks() const { return mMixerTracks; }
  std::vector<int32_t>& PreviousMixerTracks() { return mPreviousMixerTracks; }

private:
  TPlayerInstrument* mpInstrument;
  std::vector<int32_t> mMixerTracks;
  std::vector<int32_t> mPreviousMixerTracks;
  std::vector<std::unique_ptr<TAudioValue<int>>> mChainRoutings;
  int mTrackIndex = -1;
  int mRoutingTrackIndex = -1;
};
