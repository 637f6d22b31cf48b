/*
 * Holds the steps common to two swept delays: starting both LFOs, switching and clearing both
 * channels together, and closing a block. RestartLfos reads the running phase that FinishBlock
 * advances, so a subclass must call FinishBlock once per processed block.
 */
#include "devices/modulation/LegacySweptDelayDspDevice.h"

#include "devices/modulation/ModulatedDelayRead.h"
#include "dsp/converters/LegacyFilterTypes.h"

#include <cmath>

TLegacySweptDelayDspDevice::TLegacySweptDelayDspDevice(TFilterDevice* document)
    : TDspDevice(document, kSleepAfterTwoSeconds),
      mpLeftFilter(new TFilterBank2()),
      mpRightFilter(new TFilterBank2()) {
  for (TFilterBank2* bank : {mpLeftFilter.Get(), mpRightFilter.Get()}) {
    bank->SetFilterType(kLegacyFilterLowPassMoog);
    bank->SetLimitLadder(true);
  }
}

void TLegacySweptDelayDspDevice::RestartLfos() {
  // Radians per frame: 1 Hz at 44.1 kHz gives about 0.000142.
  const double step = static_cast<double>(mRate / static_cast<float>(SampleRate()) * kTwoPi);
  mLeftLfo.Start(step, static_cast<double>(mRunningPhase));
  mRightLfo.Start(step, static_cast<double>(mPhaseOffset + mRunningPhase));
}

void TLegacySweptDelayDspDevice::SetFilterType(int type) {
  mpLeftFilter->SetFilterType(type);
  mpRightFilter->SetFilterType(type);
}

void TLegacySweptDelayDspDevice::ClearLinesAndFilters() {
  ClearModulatedDelay(mLeftLine);
  ClearModulatedDelay(mRightLine);
  mpLeftFilter->Reset();
  mpRightFilter->Reset();
}

void TLegacySweptDelayDspDevice::FinishBlock(int frames, float leftSum, float rightSum) {
  // The oscillators run on by themselves; this phase matters only at the next restart. The fmod
  // keeps it within one turn, so a long run does not wear away float precision. At 1 Hz and 44.1
  // kHz, 441 frames add about 0.063.
  mRunningPhase =
      std::fmod(mRate * kTwoPi / static_cast<float>(SampleRate()) * static_cast<float>(frames) + mRunningPhase, kTwoPi);
  if (std::fabs(leftSum) > kRingingLevel || std::fabs(rightSum) > kRingingLevel) {
    SetTailRinging();
  }
}
