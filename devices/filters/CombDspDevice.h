#pragma once

// TCombDspDevice: the audio side of the legacy "Comb Filter". The delay follows the frequency
// position (R / (20 + 11005 C(x)) samples, C the exponential curve table), glides from the
// previous block's delay across each block, and the feedback is damped towards high
// frequencies: F (0.78 + 0.22 (1 - f^2)) with F = 0.92 Feedback. Output dry x input + wet x
// comb.
//
// Frequency and feedback glide at the speed of "Inertia" and jump to their targets when
// playback starts; wet and dry glide at 1/256 and also jump when the device wakes. Sleeps
// after two seconds without signal unless the comb still rings. No latency.
//
// Audio role: notifications and processing. Allocates nothing after construction.

#include "devices/filters/CombRing.h"
#include "dsp/audio/Rampable.h"
#include "player/chains/DspDevice.h"

#include <array>
#include <utility>

class TCombDevice;

class TCombDspDevice : public TDspDevice {
public:
  explicit TCombDspDevice(TCombDevice* document);

  void Process(float* left, float* right, int frames) override;
  // Steps frequency and feedback together until neither moves.
  void AdvanceIdle(float* left, float* right, int frames) override;
  // Frequency or feedback still moves; wet and dry do not count.
  bool IsRamping() const override;
  // Clears the lines and the write position; ramps and the previous delay stay.
  void Reset() override;

  // The delay in samples of a frequency position at a rate, within 0 .. 16383.
  static float DelayForFrequency(float position, int sampleRate);

  // The processing state, for the device's tests.
  const TRampable<float>& FrequencyRamp() const { return mFrequency; }
  const TRampable<float>& FeedbackRamp() const { return mFeedback; }
  const TRampable<float>& WetRamp() const { return mWet; }
  const TRampable<float>& DryRamp() const { return mDry; }
  float PreviousDelay() const { return mPreviousDelay; }
  const TCombRing& Ring() const { return mRing; }

private:
  void OnParameterChanged(TObservable* sender, bool attached);
  template <bool kFrequencyMoves, bool kFeedbackMoves, bool kWetMoves, bool kDryMoves>
  void ProcessRun(float* left, float* right, int frames);

  using TRun = void (TCombDspDevice::*)(float*, float*, int);
  template <std::size_t... kIndex>
  static constexpr std::array<TRun, sizeof...(kIndex)> MakeRuns(std::index_sequence<kIndex...>) {
    return {&TCombDspDevice::ProcessRun<(kIndex & 1) != 0, (kIndex & 2) != 0, (kIndex & 4) != 0,
                                        (kIndex & 8) != 0>...};
  }

  TCombDevice* mpComb;
  TRampable<float> mFrequency;
  TRampable<float> mFeedback;
  TRampable<float> mWet;
  TRampable<float> mDry;
  float mPreviousDelay = 0.0f;
  TCombRing mRing;
};
