#pragma once

// TPhaserDspDevice: the audio side of the legacy "Phaser". Per channel 1 to 24 first-order
// all-pass stages in single precision share one coefficient a = (1 − t) / (1 + t), t swept by
// the channel's sine between the normalised lower edge and the lower edge plus the span (both
// at least 0.0001, so an upper edge below the lower one holds the sweep at the lower edge).
// The chain's last output feeds back into its input, and the wet share Depth / 16 mixes it with
// the dry input. No smoothing: every change applies at once. Edge, rate and phase changes
// restart both LFOs at the running phase; SetSampleRate and Reset start it from 0. While asleep
// the LFO stands still. Sleeps two seconds after the output has decayed.
//
// Audio role; Process allocates nothing.

#include "dsp/filters/RecursiveSineOscillator.h"
#include "player/chains/DspDevice.h"

#include <array>
#include <cstdint>

class TPhaserDevice;

class TPhaserDspDevice : public TDspDevice {
public:
  static constexpr int kMaximumStages = 24;
  static constexpr float kTwoPi = 6.28318f;
  static constexpr float kRingingLevel = 2.5f;
  static constexpr float kSmallestRange = 0.0001f;

  explicit TPhaserDspDevice(TPhaserDevice* document);

  void Process(float* left, float* right, int frames) override;
  void SetSampleRate(int rate) override;
  void Reset() override;

  void UpdateSweepRange(int32_t low, int32_t high);
  void RestartLfos();

  // The processing state, for the device's tests.
  int32_t LowEdge() const { return mLowEdge; }
  int32_t HighEdge() const { return mHighEdge; }
  int32_t StageCount() const { return mStageCount; }
  float NormalisedFloor() const { return mNormalisedFloor; }
  float NormalisedSpan() const { return mNormalisedSpan; }
  float WetShare() const { return mWetShare; }
  float LfoPhase() const { return mLfoPhase; }
  const std::array<float, kMaximumStages>& LeftStages() const { return mLeftStages; }
  const std::array<float, kMaximumStages>& RightStages() const { return mRightStages; }
  float LeftFeedbackSample() const { return mLeftFeedback; }
  float RightFeedbackSample() const { return mRightFeedback; }
  // Test access to the stage states, to show how new stages start.
  std::array<float, kMaximumStages>& MutableLeftStages() { return mLeftStages; }
  std::array<float, kMaximumStages>& MutableRightStages() { return mRightStages; }

private:
  void OnParameterChanged(TObservable* sender);
  void SetStageCount(float value);

  TPhaserDevice* mpPhaser;
  float mRate = 0.0f;
  float mPhaseOffset = 0.0f;
  float mFeedback = 0.0f;
  float mWetShare = 0.0f;
  int32_t mLowEdge = 20;
  int32_t mHighEdge = 20000;
  int32_t mStageCount = 6;
  std::array<float, kMaximumStages> mRightStages{};
  std::array<float, kMaximumStages> mLeftStages{};
  float mLfoPhase = 0.0f;
  float mLeftFeedback = 0.0f;
  float mRightFeedback = 0.0f;
  float mNormalisedFloor = kSmallestRange;
  float mNormalisedSpan = kSmallestRange;
  TRecursiveSineOscillator mLeftLfo;
  TRecursiveSineOscillator mRightLfo;
};
