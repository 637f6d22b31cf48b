/*
 * Runs the sweep, filter settings and delay lines that derived devices build on. Parameter changes
 * go to the LFO pair, the filter bank or the three ramp targets. FinishBlock moves the LFO phase
 * on, writes the display value and marks the tail as ringing while the sums are loud; during sleep
 * AdvanceIdle does only the phase and display part.
 */
#include "devices/modulation/SweptDelayDspDevice.h"

#include "base/math/FastSine.h"
#include "dsp/converters/FilterBank3TypeTables.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/NonContinuesDeviceParameter.h"
#include "model/devices/modulation/FilterTypeHandler.h"
#include "model/devices/modulation/SweptFilterDevice.h"

#include <cmath>
#include <cstring>

namespace {

// The filter ramps are not advanced by AdvanceIdle, so they jump to their targets on waking.
constexpr int kSweptRampFlags = TDspDevice::kSnapOnPlaybackStart | TDspDevice::kSnapOnWakeUp;

}  // namespace

TSweptDelayDspDevice::TSweptDelayDspDevice(TSweptFilterDevice* document)
    : TDspDevice(document, kSleepAfterTwoSeconds), mpFilterBank(new TFilterBank3()), mpSweptDevice(document) {
  mFrequency.SetImmediately(127.0f);
  mResonance.SetImmediately(0.0f);
  mDrive.SetImmediately(0.0f);
  for (TRampable<float>* ramp : {&mFrequency, &mResonance, &mDrive}) {
    RegisterRampable(ramp, kSweptRampFlags);
  }
}

void TSweptDelayDspDevice::SetRate(float rate) {
  mLfo.mRate = rate < mMinimumRate ? mMinimumRate : rate;
  mLfo.Restart(-1.0, SampleRate());
}

void TSweptDelayDspDevice::SetPhaseOffset(float radians) {
  mLfo.mPhaseOffset = radians;
  mLfo.Restart(-1.0, SampleRate());
}

// True means the sender was one of these parameters, even when the trigger held its idle value and
// nothing restarted.
bool TSweptDelayDspDevice::HandleSweepParameter(TObservable* sender, float value) {
  TSweptFilterDevice& document = *mpSweptDevice;
  if (sender == &document.Reset().AudioValue()) {
    ApplyLfoResetTrigger(document.Reset(), value, mLfo, SampleRate());
  } else if (sender == &document.FilterType().AudioValue()) {
    const int type = FilterBank3TypeOfValue(value);
    mpFilterBank->SetFilterType(type);
    // The cutoff coefficient depends on the filter type, so it has to be renewed with each type
    // change.
    mFrequency.mCoefficient = GetFilterCutoffRampCoefficient(static_cast<uint32_t>(type));
    mResonance.mCoefficient = GetFilterParameterRampCoefficient();
    mDrive.mCoefficient = GetFilterParameterRampCoefficient();
  } else if (sender == &document.FilterFreq().AudioValue()) {
    mFrequency.SetTarget(value);
  } else if (sender == &document.FilterResonance().AudioValue()) {
    mResonance.SetTarget(value);
  } else if (sender == &document.FilterDrive().AudioValue()) {
    mDrive.SetTarget(value);
  } else {
    return false;
  }
  return true;
}

void TSweptDelayDspDevice::ResizeLines(int length, int rate) {
  mLeftLine.SetLength(length);
  mRightLine.SetLength(length);
  mpFilterBank->SetSampleRate(static_cast<double>(rate));
  mLfo.Restart(0.0, SampleRate());
}

void TSweptDelayDspDevice::Reset() {
  for (TDelayRingBuffer* line : {&mLeftLine, &mRightLine}) {
    // A line of size 0 has nothing to clear, and memset must not get a null pointer even for zero
    // bytes.
    if (line->Size() > 0) {
      std::memset(line->Samples(), 0, static_cast<std::size_t>(line->Size()) * sizeof(float));
    }
    line->SetPosition(0);
  }
  mpFilterBank->Reset();
  mLfo.Restart(0.0, SampleRate());
}

void TSweptDelayDspDevice::OnResumed() { mLfo.Restart(-1.0, SampleRate()); }

void TSweptDelayDspDevice::AdvancePhase(int frames) {
  mLfo.Advance(frames, SampleRate());
  // With a scale of 0.5, a phase of π/2 shows 0.5 and 3π/2 shows −0.5.
  mpSweptDevice->SetLfoDisplayValue(FastSine(mLfo.mPhase) * DisplayScale());
}

void TSweptDelayDspDevice::AdvanceIdle(float* /*left*/, float* /*right*/, int frames) { AdvancePhase(frames); }

void TSweptDelayDspDevice::FinishBlock(int frames, float leftSum, float rightSum) {
  AdvancePhase(frames);
  // The absolute value makes a sum of −3 count like +3, and one channel above the level is enough.
  if (std::fabs(leftSum) > kRingingLevel || std::fabs(rightSum) > kRingingLevel) {
    SetTailRinging();
  }
}
