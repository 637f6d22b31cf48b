#pragma once

// TMultiSendDspDevice: the audio base of the send devices (the plain send with one output, the
// multiband send with three). Each document output is mirrored by a send slot: amount and pan
// (one-pole, 1/64), the source's post volume and pan, a receiver (a send track counted from the
// first one after the master) and whether the source is muted. A slot copies the signal at the
// device's place into its receiver's input, only forwards (to a later track), so the engine
// mixes the receiver after the sender. A send that mutes its source (the first one in the
// chain that mutes all its slots) takes the chain's output: it clears its input and feeds the
// source track's meters with what it sends.
//
// While some gain still moves, the frames go in pieces of 4, the gains stepped before each;
// settled, the rest goes in one call. The send-path and source-path delays are set by the
// delay compensation; a bypassed send still empties its send-path delay into the receiver.
//
// Threads: made and notified on the Audio role, processes on its chain's thread (a mixing
// thread may send into a send track at the same time as another: the send track's mixer keeps
// one input per thread). Processing allocates nothing.

#include "dsp/audio/PanRampable.h"
#include "dsp/audio/Rampable.h"
#include "dsp/audio/StereoBuffer.h"
#include "dsp/audio/StereoSampleDelayLine.h"
#include "player/chains/DspDevice.h"
#include "player/chains/PlayerSendDevices.h"

#include <memory>
#include <vector>

class TMultiSendDevice;

class TMultiSendDspDevice : public TDspDevice, public TPlayerSendDevice {
public:
  static constexpr float kRampCoefficient = 1.0f / 64.0f;
  static constexpr int kRampStepFrames = 4;

  struct TSendSlot {
    TSendSlot();
    TRampable<float> mAmount;
    TPanRampable<float> mPan;
    TRampable<float> mPostVolume;
    TPanRampable<float> mPostPan;
    int mReceiver = -1;
    bool mMuteSource = false;
    // The document output's runtime switch: off, the slot resolves no receiver.
    bool mEnabled = true;
    TStereoSampleDelayLine mSendPathDelay;
    TStereoSampleDelayLine mSourcePathDelay;
  };

  explicit TMultiSendDspDevice(TMultiSendDevice* document);
  ~TMultiSendDspDevice() override;

  // Follows the document's outputs and switches (the plain send; the audio creator calls it).
  void AttachToDocument();

  int SlotCount() const final { return static_cast<int>(mSlots.size()); }
  TSendSlot& Slot(int index) const { return *mSlots[static_cast<std::size_t>(index)]; }
  bool SmoothsParameterChanges() const { return mSmoothParameterChanges; }
  bool AppliesPostVolume() const { return mApplyPostVolume; }

  // The receiving chain of slot `index`; null for none, a receiver past the last send track or
  // one that does not lie after the source.
  TPlayerDspDeviceChain* ResolveReceiver(int index) const final;
  // This device takes the chain's output: it is the first active send device of its chain
  // that mutes all its slots.
  bool MutesChainOutput() const final;
  void SetSendPathDelay(int index, int samples, bool crossfade) final;
  void SetSourcePathDelay(int index, int samples, bool crossfade) final;
  void UpdateTailLength();
  // The latency the tail must cover besides the slot delays.
  virtual int OwnLatency() const { return 0; }

  // ---- TDspDevice
  TObservable* SendTargetsChangedObservable() override { return &mSendTargetsChanged; }
  void CollectSendTargetTracks(std::vector<int>& tracks) override;
  void BeginBlock() override { mBlockPosition = 0; }
  void EndBlock() override { mBlockPosition = -1; }
  void Process(float* left, float* right, int frames) override;
  void ProcessBypassed(float* left, float* right, int frames) override;
  bool IsSendDevice() const override { return true; }
  bool RunsWhileBypassed() const override { return true; }
  void SetMaxBlockSize(int frames) override;
  void Reset() override;

protected:
  // The source's post volume and pan: its track mixer's, times those of the groups it is
  // routed into; 1 and 0.5 elsewhere.
  void GetSourcePostVolumeAndPanning(float& volume, float& pan) const;
  // The receiving track is muted in the playing sequence slot.
  bool IsReceiverMutedInSequence(const TPlayerDspDeviceChain* receiver) const;
  void MixSlotIntoReceiver(TSendSlot& slot, TPlayerDspDeviceChain* receiver, const float* left, const float* right,
                           int frames, int position);
  // The track the device's chain belongs to while it is recorded from; nothing is sent then.
  bool SourceIsRecording() const;
  // What the source's meters show while this device takes its output: the sent signal (after
  // the source's post volume and pan when they apply) through the slot's source-path delay.
  void FeedSourceMeters(TSendSlot& slot, const float* left, const float* right, bool signal, int frames);
  // The source's post volume and pan on the buffers in place, when they apply.
  void ScaleForSourceMeters(float* left, float* right, int frames) const;
  // The source track's (or its mixer's) meters get the frames, or decay without signal.
  void UpdateSourceMeters(const float* left, const float* right, bool signal, int frames) const;
  // What a document change of output `index` means for its slot.
  void ApplyReceiverChange(int index, float receiver);
  void ApplyMuteSourceChange(int index, bool muteSource) { Slot(index).mMuteSource = muteSource; }
  void SetAppliesPostVolume(bool applies) { mApplyPostVolume = applies; }
  // A bypassed slot's send-path delay still rings into its receiver.
  void SendDelayTail(int index, int frames);
  TStereoBuffer& Scratch() { return mScratch; }
  int BlockPosition() const { return mBlockPosition; }
  void AdvanceBlockPosition(int frames) { mBlockPosition = std::max(0, mBlockPosition) + frames; }

private:
  void OnDocumentChanged(TObservable* sender, int code);
  static bool SlotGainsSettled(const TSendSlot& slot);

  TPtr<TMultiSendDevice> mpSendDocument;
  TStereoBuffer mScratch;
  int mBlockPosition = -1;
  bool mSmoothParameterChanges = true;
  bool mApplyPostVolume = true;
  bool mAttached = false;
  std::vector<std::unique_ptr<TSendSlot>> mSlots;
  TObservableBang mSendTargetsChanged;
};
