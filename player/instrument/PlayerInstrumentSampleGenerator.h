#pragma once

// TPlayerInstrumentSampleGenerator: the audio side of an instrument's sample generator: its
// samples, modulation sets, sample effect chains, split map, delay compensation and the mix
// buffer of the voices' direct output.
//
// The samples, modulation sets and effect chains are held in document order (sample i with
// sample index i, chain i with chain index i) and follow the document's insertions, removals
// and swaps; every voice of the instrument stops first. The samples and the split map's table
// come ready-made, as one layout: whatever the document's samples and keyzones went through
// (the split map's mapping notice, which a batch holds to its end, and swaps), the GUI role's
// next drain builds the list of player samples and their sorted table once, making the player
// samples of new documents, and one command hands both to the Audio role, which swaps them in,
// renumbers the samples that moved and sends what it replaced back to the GUI role. Swapped
// samples keep their place in the table until the next change of the keyzones. A change of the
// chains re-evaluates the chain output routing and the chains' delay compensation.
//
// Where the voices' direct output goes (samples without an effect chain): the chains' smallest
// output routing when one routes into a track, else the track that last played a note of the
// instrument. While the chains have latency the direct output is added into the mix buffer,
// which the engine mixer runs through the direct-path delay.
//
// Audio thread, except construction and destruction; the document's routing query may be
// called from any thread (it reads two integers).

#include "base/core/Ptr.h"
#include "base/system/Clock.h"
#include "base/threads/PendingCommandList.h"
#include "base/threads/SpinLock.h"
#include "dsp/audio/AudioObject.h"
#include "dsp/audio/StereoBuffer.h"
#include "dsp/audio/StereoSampleDelayLine.h"
#include "player/chains/PlayerSampleChainOwner.h"
#include "player/common/RelaxedAtomic.h"
#include "player/instrument/PlayerInstrumentParts.h"
#include "player/voices/PlayerVoiceInstrument.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <vector>

class TInstrumentSampleGenerator;
class TPlayerSample;
class TPlayerSampleDspDeviceChain;
class TPlayerSampleModulationSet;
class TPlayerSampleDspPdcEngine;
class TPlayerSampleSplitMap;
class TPlayerSampleSplitTable;
class TPlayerTrack;
class TSample;
class TSampleLayoutRequest;

class TPlayerInstrumentSampleGenerator final : public TAudioObject,
                                               public TPlayerVoiceInstrument,
                                               public TPlayerSampleChainOwner {
public:
  // Builds the samples, modulation sets and effect chains of the document, the chains' delay
  // compensation and the split map, sizes the mix buffer to the engine's block size and
  // installs the document's routing query. A failure releases what was built.
  TPlayerInstrumentSampleGenerator(TPlayerInstrumentParts* instrument, TInstrumentSampleGenerator* generator);
  ~TPlayerInstrumentSampleGenerator() override;
  TPlayerInstrumentSampleGenerator(const TPlayerInstrumentSampleGenerator&) = delete;
  TPlayerInstrumentSampleGenerator& operator=(const TPlayerInstrumentSampleGenerator&) = delete;

  TPlayerInstrumentParts* Instrument() const { return mpInstrument; }
  TInstrumentSampleGenerator& Document() const { return *mpDocument; }

  // ---- the voices' view (TPlayerVoiceInstrument): the instrument, its global properties, the
  // chains' note notifications and inputs (PlayerInstrumentSampleGeneratorVoiceView.cpp)
  int VoiceInstrumentIndex() const override;
  TKorvaneInstrument& InstrumentDocument() const override;
  float InstrumentVolume() const override;
  int InstrumentTranspose() const override;
  double FractionalRetuning(int note, double steps) const override;
  void TellChainsOfNoteOn(int sample, int note, int velocity, int delay) const override;
  void TellChainsOfNoteOff(int sample, int releaseVelocity, int delay) const override;
  void TellChainsOfAftertouch(int sample, int pressure, int delay) const override;
  bool MixIntoChainInput(int chain, const float* left, const float* right, int frames, int offset) override;
  int LatencyOffset() const override;

  // ---- the sample chains' view (TPlayerSampleChainOwner)
  TPlayerInstrument* ChainInstrument() const override {
    return mpInstrument ? mpInstrument->Instrument() : nullptr;
  }
  void ChainLatenciesChanged() override;
  void ReserveChainLatencyRoom(int samples) override { AddLatencyRoom(samples); }
  void ReleaseChainLatencyRoom(int samples) override { ReleaseLatencyRoom(samples); }
  void ChainRoutingChanged() override { UpdateChainOutputRouting(); }
  TPlayerTrack* ChainOutputTrack() const override { return GetOutputTrack(); }

  // ---- samples and keyzones
  int SampleCount() const override { return static_cast<int>(mSamples.size()); }
  // Null outside the list.
  TPlayerSample* Sample(int index) const override;
  // The samples as the calling thread may read them while the other plays: the Audio role's own
  // list on the audio thread; on any other thread the editing side's copy of the last layout
  // handed over, which only the GUI role changes (the audio thread swaps its own list in while
  // the editors ask what plays, PlayerSongQueries.cpp).
  const std::vector<TPtr<TPlayerSample>>& QuerySamples() const;
  TPlayerSampleSplitMap& SplitMap() const override { return *mpSplitMap; }
  void LayoutValuesChanged() override { RequestLayout(kLayoutZones); }
  // Whether one of the samples auto-seeks (their notes then take no pitch modulation), as the
  // layout holds it.
  bool AutoSeeks() const { return mAutoSeeks; }
  // The requested layout, built on the GUI role (see the class comment); nothing once the
  // instrument went.
  void BuildLayout();
  // The Audio role's part of a layout's hand-over: every voice stops when the list of samples
  // changes, the samples and the table are swapped in (the arguments take the ones replaced),
  // and the samples from `firstMoved` on learn their indices.
  void InstallLayout(std::vector<TPtr<TPlayerSample>>& samples, TPtr<TPlayerSampleSplitTable>& table,
                     bool listChanged, int firstMoved, bool autoSeeks);
  // The instrument goes (its destructor, GUI role): no layout is built for it any more.
  void ForgetInstrument();
  // How many layouts were built since the generator was made.
  int LayoutCount() const { return mLayoutCount; }
  // Whether one of the samples the note-on zones yield for the note and velocity carries
  // slices.
  bool MapsSlicedSample(int note, int velocity) const;
  // True when the buffer of any sample holds a frame.
  bool HasSampleData() const;

  // ---- modulation sets, in document order (a sample's mModulationSetIndex indexes them)
  int ModulationSetCount() const { return static_cast<int>(mModulationSets.size()); }
  // Null outside the list.
  TPlayerSampleModulationSet* ModulationSet(int index) const override;

  // ---- sample effect chains, indexed as the samples' mDeviceChainIndex
  int DeviceChainCount() const override { return static_cast<int>(mDeviceChains.size()); }
  // Null outside the list.
  TPlayerSampleDspDeviceChain* DeviceChain(int index) const;
  int SampleEffectChainCount() const { return DeviceChainCount(); }
  // The zero-based output pair the chain plays to; -1 for none.
  int SampleEffectChainRouting(int chain) const;
  TPlayerSampleDspPdcEngine& PdcEngine() const { return *mpPdcEngine; }
  // True while the constructor builds the chains (their latencies are not measured yet).
  bool IsBuildingChains() const { return mBuildingChains; }
  // A change of the chains (one inserted, removed or moved, a device's latency or targets) re-
  // evaluates the chain routing and the delay compensation: at once, or, inside a drain of the
  // Audio role that the engine ends with its deferred updates, once at that end for all the
  // drain's changes. The engine's end of the drain runs this (Audio role); nothing when none
  // was deferred.
  void RunDeferredChainUpdate();
  bool HasDeferredChainUpdate() const { return mChainUpdateDeferred; }
  // The chain routing and the delay compensation re-evaluated now, a deferred update with them
  // (the song's link of the instrument). Audio role.
  void UpdateChainBookkeeping();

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
  int DirectPathDelay() const override { return mDirectPathDelay.Latency(); }
  TStereoSampleDelayLine& DirectPathDelayLine() { return mDirectPathDelay; }
  // Room for the delay compensation's lines (the chains' input and output lines and the
  // direct path's), kept where devices are made: a device made for one of the chains widens it
  // by its latency bound (never narrowed). When that outgrows the storage the lines were given,
  // larger storage for every line is made here (on the editing thread) and handed to the Audio
  // role ahead of the device's insertion, so the compensation sets any latency the devices can
  // reach without allocating there. On the Audio role nothing happens (the lines then keep
  // their room ahead by themselves).
  void AddLatencyRoom(int bound);
  // A device that leaves a chain gives its bound back (any thread; the storage stays, so the
  // room re-grows within it without new storage).
  void ReleaseLatencyRoom(int bound);
  // Samples per side every compensation line is given; a chain made later reserves it.
  int LatencyRoomStorage() const { return mLatencyRoomStorage; }
  // Every device chain follows the size; the mix buffer is sized to it and cleared.
  void SetMaxBlockSize(int frames);
  // The engine's full stop: every device chain silenced (buffers, delays, devices), the
  // direct path's delay line and the mix buffer cleared. Audio role.
  void Silence();
  // A voice's output from frame `offset` on, under the buffer's spin lock (note columns of
  // several tracks may render the instrument at once).
  void MixIntoDirectBuffer(const float* left, const float* right, int frames, int offset) override;
  TStereoBuffer& MixBuffer() { return mMixBuffer; }
  bool IsMixBufferFilled() const { return mMixBufferFilled; }
  void ClearMixBuffer();

  // The track the last SetOutputRouting named (the instrument routing); -1 for none.
  int TrackIndex() const { return mTrackIndex; }
  // The lowest track the chains route into (the chain routing); -1 while none does.
  int RoutingTrackIndex() const { return mChainRouting; }
  // The note column names the track that starts notes of the instrument (fromNote set); the
  // song names the moved track when its tracks change (fromNote clear). Ignored without a
  // sample effect chain; while the chains route into a track the index is only stored.
  // Otherwise a changed index is stored and the engine mixer replans. Notes from two tracks
  // less than kRoutingChangeMilliseconds apart set the document's routing-change flag (the
  // instrument is played from two tracks at once); a change that no note caused clears it.
  // Audio thread.
  static constexpr float kRoutingChangeMilliseconds = 1000.0f;
  void SetOutputRouting(int index, bool fromNote) override;
  // Clears the document's routing-change flag and stops the routing stopwatch.
  void ClearRoutingChangeFlag();
  // The track that receives the voices' direct output: below 0 (no routing) the song's
  // default output track, which is the master track here; else the track of that index up
  // to the last sequencer track plus one, past it again the default.
  TPlayerTrack* GetOutputTrack() const;
  // Stores the index without any of the setter's consequences.
  void SetTrackIndexDirectly(int index) { mTrackIndex = index; }
  // The smallest output routing of the chains other than -1 becomes the chain routing (-1 for
  // none, and always -1 when the song sends instrument output to the engine's buses instead of
  // tracks); a change clears the routing-change flag and lets the engine mixer order its work
  // again.
  void UpdateChainOutputRouting();
  int ChainRouting() const { return mChainRouting; }
  // The chain routing when set, else the track the last SetOutputRouting named; -1 for none.
  int GetOutputRouting() const {
    const int chains = mChainRouting;
    return chains != -1 ? chains : mTrackIndex.Load();
  }

  // The engine mixer's list of the tracks the generator sounds on (routing track first), made
  // once per block, and the list of the block before; room for kMixerTrackListRoom entries.
  static constexpr std::size_t kMixerTrackListRoom = 256;
  std::vector<int32_t>& MixerTracks() { return mMixerTracks; }
  const std::vector<int32_t>& MixerTracks() const { return mMixerTracks; }
  std::vector<int32_t>& PreviousMixerTracks() { return mPreviousMixerTracks; }

private:
  void BuildDeviceChains();
  int ComputeChainRouting() const;
  // Every voice of the instrument stops before a list changes under it.
  void StopAllSampleVoices();
  void RenumberSamplesFrom(int index);
  // Direct, on the editing thread: a layout is asked for. The mapping notice covers added and
  // removed samples and every change of a keyzone's layer or ranges.
  void RequestSampleAndZoneLayout();
  void RequestSampleLayout();
  enum : uint32_t { kLayoutSamples = 1u, kLayoutZones = 2u };
  void RequestLayout(uint32_t changes);
  void DetachLayoutNotifiers();
  // Like a sample: the set is built, with its devices, where the insertion is raised.
  void OnModulationSetInsertedPrepare(TObservable* sender, int code);
  void OnModulationSetInserted(TObservable* sender, int code);
  void OnModulationSetRemoved(TObservable* sender, int code);
  void OnModulationSetsSwapped(TObservable* sender, int code);
  void RenumberChainsFrom(int index);
  void OnDeviceChainsChanged();
  void DeferOrRunChainUpdate();
  // The storage for mLatencyRoom, made for every line the generator has (constructor).
  void ReserveLatencyRoom();
  // Like a sample: the chain is built with its devices where the insertion is raised.
  void OnDeviceChainInsertedPrepare(TObservable* sender, int code);
  void OnDeviceChainInserted(TObservable* sender, int code);
  void OnDeviceChainRemoved(TObservable* sender, int code);
  void OnDeviceChainsSwapped(TObservable* sender, int code);
  static int QueryOutputRouting(void* context);

  TPlayerInstrumentParts* mpInstrument;
  TPtr<TInstrumentSampleGenerator> mpDocument;
  std::vector<int32_t> mMixerTracks;
  std::vector<int32_t> mPreviousMixerTracks;
  std::vector<TPtr<TPlayerSample>> mSamples;
  // The editing side's copy of the last layout handed over: the samples in document order, by
  // their documents, and their table; the changes since, and the build asked for.
  std::vector<TPtr<TPlayerSample>> mLayoutSamples;
  struct TLayoutEntry {
    TPlayerSample* mpSample;
    int mPosition;
  };
  std::unordered_map<const TSample*, TLayoutEntry> mLayoutIndex;
  TPtr<TPlayerSampleSplitTable> mpLayoutTable;
  uint32_t mLayoutChanges = 0;
  int mLayoutCount = 0;
  TPtr<TSampleLayoutRequest> mpLayoutRequest;
  bool mInstrumentGone = false;
  bool mAutoSeeks = false;
  std::vector<TPtr<TPlayerSampleModulationSet>> mModulationSets;
  TPendingCommandList mPreparedModulationSets;
  TPtr<TPlayerSampleSplitMap> mpSplitMap;
  TPtr<TPlayerSampleDspPdcEngine> mpPdcEngine;
  // Room for PlayerListCapacity(chains).
  std::vector<TPtr<TPlayerSampleDspDeviceChain>> mDeviceChains;
  TPendingCommandList mPreparedDeviceChains;
  bool mBuildingChains = false;
  // A chain update waits for the end of the Audio role's drain.
  bool mChainUpdateDeferred = false;
  TSpinLock mMixBufferLock;
  bool mMixBufferFilled = false;
  TStereoBuffer mMixBuffer;
  TStereoSampleDelayLine mDirectPathDelay;
  // The sum of the latency bounds of the devices in the chains (grown where devices are made,
  // given back on the Audio role where they leave), and the storage made for it.
  std::atomic<int> mLatencyRoom{0};
  TRelaxedAtomic<int> mLatencyRoomStorage{0};
  // Read by the document's routing query on other threads: whole ints, relaxed.
  TRelaxedAtomic<int> mTrackIndex{-1};
  TRelaxedAtomic<int> mChainRouting{-1};
  int mLatencyCompensation = 0;
  // Time since the last note-caused routing change; mRoutingStopwatchRunning says whether one
  // happened since the flag was last cleared.
  TStopwatch mRoutingStopwatch;
  bool mRoutingStopwatchRunning = false;
};
