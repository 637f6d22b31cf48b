#pragma once

// TPlayerInstrumentSampleGenerator: the audio side of an instrument's sample generator: its
// samples, modulation sets, sample effect chains, split map, delay compensation and the mix
// buffer of the voices' direct output.
//
// This form holds the audio-side samples and modulation sets in document order (sample i with
// sample index i), following the document's insertions, removals and swaps (every voice of the
// instrument stops first; inserted and removed samples rebuild the split map, swapped ones keep
// their place in it until the next rebuild), the keyzone split map over the samples, the audio
// copies of the sample effect chains' output routings, the chains' delay compensation, and the
// two track indices the playing song keeps: the trigger track and the routing track (the lowest
// track the chains route into; -1 while none does). Audio thread, except construction and
// destruction.

#include "base/core/Ptr.h"
#include "base/threads/Clock.h"
#include "base/threads/SpinLock.h"
#include "dsp/audio/AudioObject.h"
#include "dsp/audio/AudioValue.h"
#include "dsp/audio/StereoBuffer.h"
#include "dsp/audio/StereoSampleDelayLine.h"
#include "player/voices/PlayerSampleDspPdcEngine.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

class TInstrumentSampleGenerator;
class TPlayerInstrument;
class TPlayerSample;
class TPlayerSampleDspDeviceChain;
class TPlayerSampleModulationSet;
class TPlayerSampleSplitMap;
class TPlayerTrack;

class TPlayerInstrumentSampleGenerator : public TAudioObject {
public:
  TPlayerInstrumentSampleGenerator(TPlayerInstrument* instrument, TInstrumentSampleGenerator* generator);
  ~TPlayerInstrumentSampleGenerator() override;
  TPlayerInstrumentSampleGenerator(const TPlayerInstrumentSampleGenerator&) = delete;
  TPlayerInstrumentSampleGenerator& operator=(const TPlayerInstrumentSampleGenerator&) = delete;

  TPlayerInstrument* Instrument() const { return mpInstrument; }
  TInstrumentSampleGenerator& Document() const { return *mpDocument; }

  // ---- samples and keyzones
  int SampleCount() const { return static_cast<int>(mSamples.size()); }
  // Null outside the list.
  TPlayerSample* Sample(int index) const;
  TPlayerSampleSplitMap& SplitMap() const { return *mpSplitMap; }
  // A keyzone's layer or range changed: the split map orders the zones again. Nothing before
  // the map exists (the samples are built first).
  void RebuildSplitMap();
  // Whether one of the samples the note-on zones yield for the note and velocity carries
  // slices.
  bool MapsSlicedSample(int note, int velocity) const;
  // True when the buffer of any sample holds a frame.
  bool HasSampleData() const;

  // ---- modulation sets, in document order (a sample's mModulationSetIndex indexes them)
  int ModulationSetCount() const { return static_cast<int>(mModulationSets.size()); }
  // Null outside the list.
  TPlayerSampleModulationSet* ModulationSet(int index) const;

  // ---- sample effect chains
  int SampleEffectChainCount() const { return static_cast<int>(mChainRoutings.size()); }
  // The zero-based output pair the chain plays to; -1 for none.
  int SampleEffectChainRouting(int chain) const { return *mChainRoutings[static_cast<std::size_t>(chain)]; }
  TPlayerSampleDspPdcEngine& PdcEngine() { return mPdcEngine; }
  // The chains' audio side, indexed as the samples' mDeviceChainIndex. This form holds the
  // chains its owner inserts (Audio role); null outside the list.
  int DeviceChainCount() const { return static_cast<int>(mDeviceChains.size()); }
  TPlayerSampleDspDeviceChain* DeviceChain(int index) const;
  void InsertDeviceChain(TPlayerSampleDspDeviceChain* chain, int index);

  // ---- delay compensation
  // The generator's latency: the largest latency of a sample effect chain (the sum of its
  // devices' latencies).
  int Latency() const;
  // What the engine's delay compensation adds so that the instrument's path takes as long as
  // the instrument with the largest latency. Stored; the voices start that much later once
  // they follow it.
  void SetLatencyCompensation(int samples) { mLatencyCompensation = std::max(samples, 0); }
  int LatencyCompensation() const { return mLatencyCompensation; }

  // ---- the voices' direct output while the chains have latency
  // The delay of the direct path, in frames: the largest chain latency (set by the chains'
  // delay compensation).
  int DirectPathDelay() const { return mDirectPathDelay.Latency(); }
  TStereoSampleDelayLine& DirectPathDelayLine() { return mDirectPathDelay; }
  // Every device chain follows the size; the mix buffer is sized to it and cleared.
  void SetMaxBlockSize(int frames);
  // The engine's full stop: every device chain silenced (buffers, delays, devices), the
  // direct path's delay line and the mix buffer cleared. Audio role.
  void Silence();
  // A voice's output from frame `offset` on, under the buffer's spin lock (note columns of
  // several tracks may render the instrument at once).
  void MixIntoDirectBuffer(const float* left, const float* right, int frames, int offset);
  TStereoBuffer& MixBuffer() { return mMixBuffer; }
  bool IsMixBufferFilled() const { return mMixBufferFilled; }
  void ClearMixBuffer();

  // The track the last SetOutputRouting named (the instrument routing); -1 for none.
  int TrackIndex() const { return mTrackIndex; }
  int RoutingTrackIndex() const { return mRoutingTrackIndex; }
  // The note column names the track that starts notes of the instrument (fromNote set); the
  // song names the moved track when its tracks change (fromNote clear). Ignored without a
  // sample effect chain; while the chains route into a track the index is only stored.
  // Otherwise a changed index is stored and the engine mixer replans. Notes from two tracks
  // less than kRoutingChangeMilliseconds apart set the document's routing-change flag (the
  // instrument is played from two tracks at once); a change that no note caused clears it.
  // Audio thread.
  static constexpr float kRoutingChangeMilliseconds = 1000.0f;
  void SetOutputRouting(int index, bool fromNote);
  // Clears the document's routing-change flag and stops the routing stopwatch.
  void ClearRoutingChangeFlag();
  // The track that receives the voices' direct output: below 0 (no routing) the song's
  // default output track, which is the master track here; else the track of that index up
  // to the last sequencer track plus one, past it again the default.
  TPlayerTrack* GetOutputTrack() const;
  // Stores the index without any of the setter's consequences.
  void SetTrackIndexDirectly(int index) { mTrackIndex = index; }
  // Recomputes the routing track and the routing between the chains; called before the
  // instrument is linked in. This form routes no chain into a track.
  void UpdateRoutingTrack() {}
  void RebuildChainRouting() {}
  // The smallest output routing of the chains other than -1 becomes the chain routing (-1 for
  // none, and always -1 when the song sends instrument output to the engine's buses instead of
  // tracks); a change lets the engine mixer order its work again.
  void UpdateChainOutputRouting();
  int ChainRouting() const { return mChainRouting; }
  // The chain routing when set, else the track the last SetOutputRouting named; -1 for none.
  int GetOutputRouting() const { return mChainRouting != -1 ? mChainRouting : mTrackIndex; }

  // The engine mixer's list of the tracks the generator sounds on (routing track first), made
  // once per block, and the list of the block before; room for kMixerTrackListRoom entries.
  static constexpr std::size_t kMixerTrackListRoom = 256;
  std::vector<int32_t>& MixerTracks() { return mMixerTracks; }
  const std::vector<int32_t>& MixerTracks() const { return mMixerTracks; }
  std::vector<int32_t>& PreviousMixerTracks() { return mPreviousMixerTracks; }

private:
  int ComputeChainRouting() const;
  // Every voice of the instrument stops before a list changes under it.
  void StopAllSampleVoices();
  void RenumberSamplesFrom(int index);
  void OnSampleInserted(TObservable* sender, int code);
  void OnSampleRemoved(TObservable* sender, int code);
  void OnSamplesSwapped(TObservable* sender, int code);
  void OnModulationSetInserted(TObservable* sender, int code);
  void OnModulationSetRemoved(TObservable* sender, int code);
  void OnModulationSetsSwapped(TObservable* sender, int code);

  TPlayerInstrument* mpInstrument;
  TPtr<TInstrumentSampleGenerator> mpDocument;
  std::vector<int32_t> mMixerTracks;
  std::vector<int32_t> mPreviousMixerTracks;
  std::vector<TPtr<TPlayerSample>> mSamples;
  std::vector<TPtr<TPlayerSampleModulationSet>> mModulationSets;
  TPtr<TPlayerSampleSplitMap> mpSplitMap;
  std::vector<std::unique_ptr<TAudioValue<int>>> mChainRoutings;
  TPlayerSampleDspPdcEngine mPdcEngine;
  std::vector<TPtr<TPlayerSampleDspDeviceChain>> mDeviceChains;
  TSpinLock mMixBufferLock;
  bool mMixBufferFilled = false;
  TStereoBuffer mMixBuffer;
  TStereoSampleDelayLine mDirectPathDelay;
  int mLatencyCompensation = 0;
  int mTrackIndex = -1;
  int mRoutingTrackIndex = -1;
  int mChainRouting = -1;
  // Time since the last note-caused routing change; mRoutingStopwatchRunning says whether one
  // happened since the flag was last cleared.
  TStopwatch mRoutingStopwatch;
  bool mRoutingStopwatchRunning = false;
};
