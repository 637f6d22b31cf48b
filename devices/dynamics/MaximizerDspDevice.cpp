/*
 * Limits a boosted stereo signal by dividing the threshold by a level that follows its peaks.
 * Notifications and SetSampleRate prepare gains and time constants; Process boosts, meters the
 * input, computes one common gain per frame for both channels and meters the result. The gain
 * level and the slow level continue from block to block, and both rest at the threshold when
 * nothing is being limited. Every change to the threshold has to take resting levels along, or the
 * gain would not be 1 at rest.
 */
#include "devices/dynamics/MaximizerDspDevice.h"

#include "devices/dynamics/MeterTracking.h"
#include "dsp/audio/BufferArithmetic.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/dynamics/MaximizerDevice.h"

#include <algorithm>
#include <cmath>

namespace {

void SetMaximizerTime(TTimeConstant& constant, int mode, double ms, double rate) {
  constant.mMode = mode;
  constant.mTimeMs = ms;
  constant.mSampleRate = rate;
  // The coefficient depends on the three fields above, so it is worked out after they are all set.
  constant.Recompute();
}

}  // namespace

TMaximizerDspDevice::TMaximizerDspDevice(TMaximizerDevice* document)
    : TDspDevice(document, kSleepAtOnce), mpMaximizer(document) {
  const double rate = SampleRate();
  // 441 / rate milliseconds are 0.441 of a frame at any rate, for example 0.01 ms at 44100 Hz. The
  // attack is thus tied to frames and not to real time.
  SetMaximizerTime(mAttack, 1, 441.0 / rate, rate);
  SetMaximizerTime(mSlowRise, 0, 4.0, rate);
  SetMaximizerTime(mSlowRelease, 0, 40.0, rate);
  SetMaximizerTime(mSlowFall, 0, 60.0, rate);
  SetMaximizerTime(mPeakRelease, 0, 4.0, rate);
  for (TFilterDeviceParameter* parameter : {&document->InputGain(), &document->Threshold(),
                                            &document->LongTermRelease(), &document->TransientRelease(),
                                            &document->Ceiling()}) {
    AddParameterNotifier<&TMaximizerDspDevice::OnParameterChanged>(parameter->AudioValue());
  }
}

void TMaximizerDspDevice::OnParameterChanged(TObservable* sender) {
  TMaximizerDevice& document = *mpMaximizer;
  if (sender == &document.InputGain().AudioValue()) {
    mBoost = DynamicsDecibelsToGain(document.InputGain().AudioValue().Value());
  } else if (sender == &document.Threshold().AudioValue()) {
    // Levels resting at the old threshold move to the new one at once. The threshold stays in
    // its range: a gain of 0 would divide silence by nothing.
    const float decibels = std::fmin(std::fmax(document.Threshold().AudioValue().Value(), -60.0f), 0.0f);
    const double threshold = DynamicsDecibelsToGain(decibels);
    // The comparisons need the old threshold, so mThreshold is replaced last. Going from 1.0 to
    // 0.5 with a level resting at 1.0, the level moves to 0.5 and the gain stays 1; left behind,
    // it would give 0.5 / 1.0 and dip until the release caught up.
    if (mThreshold >= mGainLevel) {
      mGainLevel = threshold;
    }
    if (mThreshold >= mSlowLevel) {
      mSlowLevel = threshold;
    }
    mThreshold = threshold;
  } else if (sender == &document.LongTermRelease().AudioValue()) {
    mSlowRelease.SetTime(document.LongTermRelease().AudioValue().Value());
  } else if (sender == &document.TransientRelease().AudioValue()) {
    mPeakRelease.SetTime(document.TransientRelease().AudioValue().Value());
  } else if (sender == &document.Ceiling().AudioValue()) {
    mCeiling = DynamicsDecibelsToGain(document.Ceiling().AudioValue().Value());
  }
}

void TMaximizerDspDevice::SetSampleRate(int rate) {
  for (TTimeConstant* constant : {&mAttack, &mSlowRise, &mSlowRelease, &mSlowFall, &mPeakRelease}) {
    if (constant->mSampleRate != rate) {
      constant->mSampleRate = rate;
      if (constant == &mAttack) {
        // Only the attack time depends on the rate; the other constants keep their milliseconds
        // and just need a new coefficient.
        constant->mTimeMs = 441.0 / rate;
      }
      constant->Recompute();
    }
  }
}

void TMaximizerDspDevice::ClearMeters() {
  // The local levels are cleared with the document's, since the next block continues from the
  // local ones and would bring the old readings back.
  std::fill(std::begin(mInputLevels), std::end(mInputLevels), 0.0f);
  std::fill(std::begin(mOutputLevels), std::end(mOutputLevels), 0.0f);
  mpMaximizer->mInputLevels.Clear();
  mpMaximizer->mOutputLevels.Clear();
  mpMaximizer->mGainLevel.Store(TGainReductionLevel::kNoReduction);
  mpMaximizer->StorePeakRelease(false);
}

void TMaximizerDspDevice::Reset() {
  ClearMeters();
  mGainLevel = mThreshold;
  mSlowLevel = mThreshold;
}

void TMaximizerDspDevice::OnSuspended() { ClearMeters(); }

void TMaximizerDspDevice::OnResumed() {
  // A level left from before the sleep would hold the first new sound down until it had released.
  mGainLevel = mThreshold;
  mSlowLevel = mThreshold;
}

void TMaximizerDspDevice::Process(float* left, float* right, int frames) {
  if (frames <= 0) {
    return;
  }
  TMaximizerDevice& document = *mpMaximizer;
  const float rate = static_cast<float>(SampleRate());
  // The boost comes before the input meter, which therefore shows the boosted signal.
  if (mBoost != 1.0) {
    ScaleStereoBuffers(left, right, frames, static_cast<float>(mBoost));
  }
  TrackMeterLevels(left, right, frames, rate, mInputLevels);
  document.mInputLevels.Store(mInputLevels);

  const double attack = mAttack.mCoefficient;
  const double rise = mSlowRise.mCoefficient;
  const double fall = mSlowFall.mCoefficient;
  const double slowRelease = mSlowRelease.mCoefficient;
  const double peakRelease = mPeakRelease.mCoefficient;
  const double threshold = mThreshold;
  const double window = mWindow;
  const double ceiling = mCeiling;
  const int32_t peakHold = SampleRate() / 8;
  double u = mGainLevel;
  double m = mSlowLevel;
  double gain = mLastGain;
  int32_t counter = mPeakReleaseCounter;
  for (int i = 0; i < frames; ++i) {
    const double xl = left[i] * (1.0f / 32767.0f);
    const double xr = right[i] * (1.0f / 32767.0f);
    // The louder channel decides for both, which keeps the stereo balance. The threshold as lower
    // bound lets u settle there in silence, so the gain returns to 1 and the division below has no
    // zero to meet.
    const double o = std::max(std::max(std::fabs(xl), std::fabs(xr)), threshold);
    m = o + (m - o) * (o > m ? rise : fall);
    if (o >= u) {
      u = o + (u - o) * attack;
    } else if (m >= u * window) {
      // The slow level is still near u, so the signal has been loud for a while. With u at 1.0 the
      // limit is about 0.891, and a slow level of 0.95 ends up here.
      u = o + (u - o) * slowRelease;
    } else {
      // The slow level never got close, so u was raised by a short peak and may fall quickly.
      u = o + (u - o) * peakRelease;
      counter = peakHold;
    }
    // With a threshold of 0.5 and u at 1.0 the gain is 0.5, and a full-scale peak leaves at 0.5
    // times the ceiling.
    gain = threshold / u;
    left[i] = static_cast<float>(gain * xl * ceiling * 32767.0);
    right[i] = static_cast<float>(gain * xr * ceiling * 32767.0);
    --counter;
  }
  mGainLevel = u;
  mSlowLevel = m;
  mLastGain = gain;
  // The counter may go below zero within a block; cutting it off here keeps it from sinking
  // further with every block until it overflows.
  mPeakReleaseCounter = std::max(counter, 0);
  document.StorePeakRelease(mPeakReleaseCounter > 0);
  // Shows the gain of the block's last frame; a gain of 1 gives exactly kNoReduction.
  document.mGainLevel.Store(static_cast<float>(gain * TGainReductionLevel::kNoReduction));

  TrackMeterLevels(left, right, frames, rate, mOutputLevels);
  document.mOutputLevels.Store(mOutputLevels);
}

void TMaximizerDspDevice::ProcessBypassed(float* left, float* right, int frames) {
  if (frames <= 0) {
    return;
  }
  const float rate = static_cast<float>(SampleRate());
  DecayMeterLevels(frames, rate, mInputLevels);
  mpMaximizer->mInputLevels.Store(mInputLevels);
  DecayMeterLevels(frames, rate, mOutputLevels);
  mpMaximizer->mOutputLevels.Store(mOutputLevels);
  mpMaximizer->mGainLevel.Store(TGainReductionLevel::kNoReduction);
}
