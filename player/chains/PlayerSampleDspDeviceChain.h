#pragma once

// TPlayerSampleDspDeviceChain: the audio side of one sample effect chain of an instrument. The
// instrument's voices add into its voice input (under its one-byte spin lock, since note
// columns of several tracks may feed one chain at once), earlier sample chains send into its
// chain input; Process runs both through the input delay, the devices and the output delay and
// routes the result: to the given buffers (the instrument's own track, or the sample editor's
// rendering), to an engine output bus (under the bus's spin lock; the plug-in's normal case),
// or into the input of another sequencer track's mixer.
//
// It keeps the six meter levels of the chain: RMS, fast and slow peak per channel, followed
// only while a meter view shows the document chain's meter block (they start from silence when
// one comes).
//
// Construction and notifications on the Audio role (a chain inserted while playing is made on
// the editing thread in that role's place and has index -1 until its generator links it);
// Process on the Audio role thread or one mixing thread; the voice input from any rendering
// thread. Nothing allocates after SetMaxBlockSize. An idle chain (no input in the block, its
// delay lines and devices done) costs a block its devices' activity tests and its meters' decay.

#include "base/threads/SpinLock.h"
#include "dsp/audio/AudioValue.h"
#include "dsp/audio/StereoBuffer.h"
#include "dsp/audio/StereoSampleDelayLine.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/chains/PlayerMeterLevels.h"

class TPlayerSampleChainOwner;
class TSampleFilterDeviceChain;

class TPlayerSampleDspDeviceChain : public TPlayerDspDeviceChain {
public:
  // The six meter levels, read by the views at any time.
  using TMeterLevels = TPlayerMeterLevels;

  // The owner, the instrument's sample generator, may be null (a chain without an instrument).
  TPlayerSampleDspDeviceChain(TPlayerChainSongContext* song, TPlayerSampleChainOwner* owner,
                              TSampleFilterDeviceChain* document, int chainIndex);
  ~TPlayerSampleDspDeviceChain() override;

  void OnMaxBlockSizeChanged(int frames) override;
  // The block the buffers are sized for.
  int MaxBlockSize() const { return mpWork->NumFrames(); }
  void OnDevicePrepared(TDspDevice* device) override;
  void OnDeviceInserted(TDspDevice* device, int index) override;
  void OnDeviceRemoved(TDspDevice* device, int index) override;
  void OnDeviceDetached(TDspDevice* device) override;
  void OnDevicesSwapped(int first, int second) override;

  using TPlayerDspDeviceChain::Process;
  // The chain's block; `left` and `right` are the instrument track's input. True when the
  // result went there.
  bool Process(float* left, float* right, int frames);

  // The engine's full stop: the input buffers, the input and output delay lines and the
  // filled flags cleared, then every device flushed. Audio role.
  void Silence();

  // A voice's output from frame `offset` on.
  void MixIntoVoiceInput(const float* left, const float* right, int frames, int offset);
  // A send from an earlier chain of the instrument.
  void MixIntoChainInput(const float* left, const float* right, int frames, int offset, float gain);

  // Both do nothing while no meter view shows the document chain's meter block; the levels
  // follow no block that a send device mutes.
  void UpdateMeters(const float* left, const float* right, int frames);
  void DecayMeters(int frames);
  const TMeterLevels& MeterLevels() const { return mMeters; }

  // -1 the instrument's own track, else a track or an output bus index.
  int Routing() const { return mRouting; }
  int ChainIndex() const { return mChainIndex; }
  // The generator renumbers its chains when they move.
  void SetChainIndex(int index) { mChainIndex = index; }
  TStereoSampleDelayLine& InputDelay() { return mInputDelay; }
  TStereoSampleDelayLine& OutputDelay() { return mOutputDelay; }

private:
  // The result's way out (step 8 of the block): true when it went to the given buffers.
  bool RouteOutput(float* left, float* right, int frames);
  bool SomeSendDeviceMutesTheChain() const;
  float MeterSampleRate() const;
  // Whether a meter view shows the document chain's meter block; the levels are cleared when
  // one comes after none did.
  bool WatchMeters();
  // The levels and the muted state into the document chain's meter block.
  void PublishMeters(bool muted);
  void RecomputeLatencies();
  void WatchDevice(TDspDevice* device);
  void UnwatchDevice(TDspDevice* device);
  void FollowRouting();

  TAudioValue<int> mRouting;
  TSpinLock mVoiceInputLock;
  bool mVoiceInputFilled = false;
  bool mChainInputFilled = false;
  TStereoBuffer mChainInput;
  // The voice input and the block's work buffer, which trade places when a block takes a whole
  // block of voice input.
  TStereoBuffer mVoiceInputAndWork[2];
  TStereoBuffer* mpVoiceInput = &mVoiceInputAndWork[0];
  TStereoBuffer* mpWork = &mVoiceInputAndWork[1];
  // The leading frames of the work buffer known to hold zeros: an idle chain's block (no input,
  // no delay line and no device that wrote into it) leaves them so, and the next idle block
  // need not clear them again.
  int mSilentWorkFrames = 0;
  TStereoSampleDelayLine mInputDelay;
  TStereoSampleDelayLine mOutputDelay;
  int mChainIndex;
  TPlayerSampleChainOwner* mpOwner;
  TSampleFilterDeviceChain* mpSampleChainDocument;
  TMeterLevels mMeters;
  // A meter view showed the block at the last follow or decay.
  bool mMetersWatched = false;
};
