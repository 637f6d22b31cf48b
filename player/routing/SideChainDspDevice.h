#pragma once

// TSideChainDspDevice ("#Sidechain"): adds the signal at its place in a chain, scaled by an
// amount and a panning, into the side-chain input of one device in a later chain: a device of
// a later track's chain, or of a later sample effect chain of the same instrument. Only targets
// after the sender are taken, so the sender always runs before the receiver in the block (the
// engine orders its mixing work by CollectAffectedTracks). Optionally it mutes the signal on
// its own chain (only while active: bypassed, the source is heard).
//
// While the amount or the panning ramps, the gains step once per 4 frames; settled, the rest
// of the block goes in one call. A delay set by the chain's delay compensation delays the
// sent signal, and its tail is still sent while the device is bypassed or asleep.
//
// Threads: made and notified on the Audio role; processes on its chain's thread and writes
// into the target's side-chain input there, which the engine processes later in the same block.
// Processing allocates nothing; the delay buffer is sized in SetMaxBlockSize.

#include "dsp/audio/AudioValue.h"
#include "dsp/audio/PanRampable.h"
#include "dsp/audio/Rampable.h"
#include "dsp/audio/StereoBuffer.h"
#include "dsp/audio/StereoSampleDelayLine.h"
#include "player/chains/DspDevice.h"
#include "player/chains/PlayerSendDevices.h"

class TSideChainDevice;

class TSideChainDspDevice : public TDspDevice, public TPlayerSideChainSender {
public:
  // The amount and panning follow their parameters with this one-pole coefficient.
  static constexpr float kRampCoefficient = 1.0f / 64.0f;
  // Frames between two ramp steps while sending.
  static constexpr int kRampStepFrames = 4;

  explicit TSideChainDspDevice(TSideChainDevice* document);
  ~TSideChainDspDevice() override;

  // The chain of "Dest. Track" (a track, or a sample effect chain of the instrument), only when
  // it lies after the own chain; null inside a sub-chain device.
  TPlayerDspDeviceChain* FindTargetChain() const;
  // Its device at "Dest. Effect"; null when out of range.
  TDspDevice* FindTargetDevice() const final;

  // Set by the owner of the chain's delay compensation; 0 sends undelayed.
  void SetSendDelay(int frames) final;
  int SendDelay() const { return mDelayLine.Latency(); }

  // ---- TDspDevice
  TObservable* ModulationTargetsChangedObservable() override { return &mTargetsChanged; }
  void CollectAffectedTracks(std::pmr::vector<TDspDevice*>& devices, std::pmr::vector<int32_t>& tracks) override;
  void BeginBlock() override { mFramePosition = 0; }
  void EndBlock() override { mFramePosition = -1; }
  void Process(float* left, float* right, int frames) override;
  void ProcessBypassed(float* left, float* right, int frames) override;
  void AdvanceIdle(float* left, float* right, int frames) override { ProcessBypassed(left, right, frames); }
  bool IsSideChainDevice() const override { return true; }
  bool RunsWhileBypassed() const override { return true; }
  bool IsRamping() const override { return true; }
  void SetMaxBlockSize(int frames) override;
  void Reset() override;
  void OnDetachedFromChain() override;

  TRampable<float> mAmount;
  TPanRampable<float> mPanning;

private:
  static int RoundIndex(float value);
  // The sender's track is the record manager's source while it records.
  bool SourceIsRecording() const;
  void Send(TDspDevice& target, const float* left, const float* right, int frames);
  bool GainsSettled() const;
  // The old target settles without the old input: cleared and woken unless it processes.
  void SettleTarget();
  void OnTargetChanged(TObservable* sender, int code);
  void FollowAmount();
  void FollowPanning();

  TPtr<TSideChainDevice> mpSideChainDocument;
  TAudioValue<bool> mMuteSource;
  TObservableBang mTargetsChanged;
  int mFramePosition = -1;
  TStereoBuffer mDelayBuffer;
  TStereoSampleDelayLine mDelayLine;
};
