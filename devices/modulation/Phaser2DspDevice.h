#pragma once

// TPhaser2DspDevice: the audio side of "Phaser 2". Per channel up to 36 first-order all-pass
// stages (z⁻¹ − a) / (1 − a z⁻¹) in double precision share one coefficient a = (1 − f) / (1 + f),
// f swept by the channel's sine between the normalised Floor and Ceiling frequencies; the
// chain's last output feeds back into its input and "Depth" mixes it with the dry input.
// Stages added while running start from the state of the last running stage. The LFO keeps
// running while the device sleeps (IsRamping answers true), and the display value follows it.
// A block whose summed output exceeds ±2.5 keeps the device awake.
//
// Audio role; Process allocates nothing.

#include "devices/modulation/StereoSweepLfo.h"
#include "dsp/audio/Rampable.h"
#include "player/chains/DspDevice.h"

#include <array>
#include <cstdint>

class TPhaser2Device;

class TPhaser2DspDevice : public TDspDevice {
public:
  static constexpr int kMaximumStages = 36;
  static constexpr float kRingingLevel = 2.5f;

  explicit TPhaser2DspDevice(TPhaser2Device* document);

  void Process(float* left, float* right, int frames) override;
  void AdvanceIdle(float* left, float* right, int frames) override;
  bool IsRamping() const override { return true; }
  void SetSampleRate(int rate) override;
  void Reset() override;
  void OnResumed() override;

  // The processing state, for the device's tests.
  int StageCount() const { return mStageCount; }
  int FloorFrequency() const { return mFloorFrequency; }
  int CeilingFrequency() const { return mCeilingFrequency; }
  double NormalisedFloor() const { return mNormalisedFloor; }
  double NormalisedSpan() const { return mNormalisedSpan; }
  double LfoPhase() const { return mLfo.mPhase; }
  const std::array<double, kMaximumStages>& LeftStages() const { return mLeftStages; }
  const std::array<double, kMaximumStages>& RightStages() const { return mRightStages; }
  // The all-pass coefficient of a sweep value f.
  static double AllPassCoefficient(double f) { return (1.0 - f) / (1.0 + f); }

private:
  void OnParameterChanged(TObservable* sender);
  void UpdateEdges();
  void SetStageCount(float value);
  void FinishBlock(int frames);
  template <bool kRamping>
  void ProcessFrames(float* left, float* right, int frames);

  TPhaser2Device* mpPhaser;
  TRampable<float> mFeedback;
  TRampable<float> mDepth;
  int32_t mFloorFrequency = 20;
  int32_t mCeilingFrequency = 20000;
  int32_t mStageCount = 6;
  double mNormalisedFloor = 0.0;
  double mNormalisedSpan = 0.0;
  std::array<double, kMaximumStages> mRightStages{};
  std::array<double, kMaximumStages> mLeftStages{};
  double mLeftFeedback = 0.0;
  double mRightFeedback = 0.0;
  TStereoSweepLfo mLfo;
};
