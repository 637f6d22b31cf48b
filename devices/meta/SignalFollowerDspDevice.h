#pragma once

// TSignalFollowerDspDevice: the audio side of the "*Signal Follower".
//
// Per block the input is copied into a side buffer, optionally passes a high-pass and then a
// low-pass biquad (only while a cutoff is away from its end stop), and each frame's level
// (|L|, |R| or |(L + R) / 2|, times the sensitivity factor, clamped to 1) drives the envelope:
// above it the attack coefficient, at or below it the release coefficient. A fall below 1e-12
// ends the movement with one last send. "Listen" copies the filtered side signal over the
// output; the look-ahead delay lines then delay the output (also while bypassed, so that the
// chain's timing stays).
//
// Sends: each tick of an active, awake device schedules a TSignalFollowerEnvelopeTickCommand on
// the follower itself, so that the send runs at the tick's sample inside the follower's own
// processing; the send schedules a TSignalFollowerAutomationCommand on the destination at the
// same sample less the look-ahead, shifted by both devices' delay-compensation positions (the
// master's tempo parameters go through the engine). Sends happen while the envelope moves, and
// once more after a link or "Dest. Offset" change (also while asleep or bypassed).
//
// Latency: the look-ahead in samples while delay compensation is on, else 0; a change fires
// LatencyChangedObservable. The delay lines are reserved for one second at the current rate;
// a longer look-ahead sizes them when it is set.
//
// Audio role; Process, the ticks and the sends allocate nothing (commands from the command
// pool).

#include "base/threads/Command.h"
#include "dsp/audio/SampleDelayLine.h"
#include "dsp/audio/StereoBuffer.h"
#include "dsp/filters/RbjBiquad.h"
#include "player/routing/MetaDspDevice.h"

class TSignalFollowerDevice;

class TSignalFollowerDspDevice : public TMetaDspDevice {
public:
  explicit TSignalFollowerDspDevice(TSignalFollowerDevice* document);

  // ---- TDspDevice
  void BeginBlock() override;
  void EndBlock() override;
  void Process(float* left, float* right, int frames) override;
  void ProcessBypassed(float* left, float* right, int frames) override;
  int LatencyInSamples() const override;
  bool RunsWhileBypassed() const override;
  void SetMaxBlockSize(int frames) override;
  void SetSampleRate(int rate) override;
  void Reset() override;
  void OnSuspended() override;
  void OnResumed() override;
  void OnTick() override;

  // ---- TMetaDspDevice
  void OnTargetTrackChanged(int link) override { OnLinkChanged(); }
  void OnTargetDeviceChanged(int link) override { OnLinkChanged(); }
  void OnTargetParameterChanged(int link) override { OnLinkChanged(); }
  void OnTargetMinChanged(int link) override { OnLinkChanged(); }
  void OnTargetMaxChanged(int link) override { OnLinkChanged(); }

  // One send of the envelope, when it moves or a send is pending.
  void SendEnvelope();

  // The state, for the device's tests.
  float Envelope() const { return mEnvelope; }
  bool FiltersOn() const { return mFiltersOn; }
  int PendingSends() const { return mPendingSends; }
  bool IsMoving() const { return mMoving > 0; }
  int DelayLineLength() const { return mLeftDelay.Delay(); }
  float SensitivityFactor() const { return mSensitivityFactor; }

private:
  void OnParameterChanged(TObservable* sender, bool attached);
  void OnDelayCompensationChanged(TObservable* sender, int code);
  void OnLinkChanged();
  void FollowSample(float x);
  void UpdateCoefficients();
  void UpdateFilters();
  void UpdateLookAhead();
  // round(rate / 1000 x look-ahead) while delay compensation is on, else 0.
  int LookAheadSamples() const;
  void ScheduleTick();

  TSignalFollowerDevice* mpFollower;
  float mOffset = 0.0f;
  float mAttackTime = 0.0001f;
  float mReleaseTime = 0.1f;
  float mAttackCoefficient = 0.0f;
  float mReleaseCoefficient = 0.0f;
  float mSensitivityFactor = 0.0000562f;
  float mHighPassFrequency = 20.0f;
  float mLowPassFrequency = 18020.0f;
  bool mFiltersOn = false;
  TRbjBiquad mHighPass;
  TRbjBiquad mLowPass;
  float mLookAhead = 0.0f;
  bool mDelayCompensation = true;
  TSampleDelayLine mLeftDelay;
  TSampleDelayLine mRightDelay;
  int mInputMode = 2;
  bool mListen = false;
  float mEnvelope = 0.0f;
  int mMoving = 0;
  int mPendingSends = 0;
  int mFramesDone = -1;
  TStereoBuffer mSide;
};

// Runs one send at a sample inside the follower's processing. The follower outlives its own
// scheduler's commands, so it is not counted.
class TSignalFollowerEnvelopeTickCommand : public TCommand {
public:
  explicit TSignalFollowerEnvelopeTickCommand(TSignalFollowerDspDevice* follower) : mpFollower(follower) {}
  // The send, while the follower is still in a chain.
  void Execute() override;

private:
  TSignalFollowerDspDevice* mpFollower;
};

// Sets the destination parameter from a normalised value at its sample inside the
// destination's processing (or, holding the destination, through the engine).
class TSignalFollowerAutomationCommand : public TMetaDeviceAudioTimeAutomationCommand {
public:
  using TMetaDeviceAudioTimeAutomationCommand::TMetaDeviceAudioTimeAutomationCommand;
};
