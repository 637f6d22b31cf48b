#pragma once

// TLegacySweptDelayDspDevice: what the audio sides of the legacy "Chorus" and "Flanger" share:
// per channel a delay ring whose read position a sine LFO sweeps (the right one "Phase" radians
// ahead) and a legacy filter bank (the "LP Moog" with its ladder limited until the document says
// otherwise), and the LFO phase, which moves on at block ends by the nominal rate.
//
// Audio role: the document's notifications and every processing call.

#include "base/core/Ptr.h"
#include "dsp/audio/DelayRingBuffer.h"
#include "dsp/filters/RecursiveSineOscillator.h"
#include "dsp/filters/legacy/FilterBank2.h"
#include "player/chains/DspDevice.h"

class TLegacySweptDelayDspDevice : public TDspDevice {
public:
  // 2π, the engine-scale level above which the delayed output counts as ringing and the largest
  // feedback either way.
  static constexpr float kTwoPi = 6.2831855f;
  static constexpr float kRingingLevel = 2.5f;
  static constexpr float kMaximumFeedback = 0.999f;

  // The processing state, for the devices' tests.
  const TDelayRingBuffer& LeftLine() const { return mLeftLine; }
  const TDelayRingBuffer& RightLine() const { return mRightLine; }
  const TFilterBank2& LeftFilter() const { return *mpLeftFilter; }
  const TFilterBank2& RightFilter() const { return *mpRightFilter; }
  float Rate() const { return mRate; }
  float RunningPhase() const { return mRunningPhase; }
  const TRecursiveSineOscillator& LeftLfo() const { return mLeftLfo; }
  const TRecursiveSineOscillator& RightLfo() const { return mRightLfo; }

protected:
  // Sleep mode kSleepAfterTwoSeconds.
  explicit TLegacySweptDelayDspDevice(TFilterDevice* document);

  // Both LFOs started at the running phase (the right one the phase offset ahead) with the
  // step of the rate.
  void RestartLfos();
  void SetFilterType(int type);
  // Both rings silent, both banks reset.
  void ClearLinesAndFilters();
  // The block's end: the running phase moved on by the block's frames, the ringing flag from
  // the sums of the delayed output.
  void FinishBlock(int frames, float leftSum, float rightSum);

  float mRate = 1.0f;
  float mPhaseOffset = 0.0f;
  float mRunningPhase = 0.0f;
  TRecursiveSineOscillator mLeftLfo;
  TRecursiveSineOscillator mRightLfo;
  TDelayRingBuffer mLeftLine;
  TDelayRingBuffer mRightLine;
  TPtr<TFilterBank2> mpLeftFilter;
  TPtr<TFilterBank2> mpRightFilter;
};
