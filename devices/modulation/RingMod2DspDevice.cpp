/*
 * Multiplies each channel by its own oscillator and blends the product with the dry input.
 * Parameter notifications only set ramp targets, coefficients and the waveform; Process turns them
 * into sound, first frame by frame while a ramp moves, then with fixed values for the rest of the
 * block. The two oscillators start alike and are stepped together in Process, which keeps the
 * channels in phase.
 */
#include "devices/modulation/RingMod2DspDevice.h"

#include "base/math/FastSine.h"
#include "dsp/audio/RampRateFactor.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/modulation/RingMod2Device.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kRingModTwoPi = 6.283185307179586;

}  // namespace

TRingMod2DspDevice::TRingMod2DspDevice(TRingMod2Device* document)
    : TDspDevice(document, kSleepAfterTail),
      mpRingMod(document),
      mLeftOscillator(static_cast<double>(SampleRate())),
      mRightOscillator(static_cast<double>(SampleRate())) {
  // No tail: the device sleeps soon after its input falls silent.
  SetTailLength(128);
  mFrequency.SetImmediately(0.0f);
  mDryWet.SetImmediately(1.0f);
  // The frequency has no wake-up snap because AdvanceIdle carries its glide through sleep; the
  // dry/wet ramp is not advanced there, so it jumps to its target on waking.
  RegisterRampable(&mFrequency, kSnapOnPlaybackStart);
  RegisterRampable(&mDryWet, kSnapOnPlaybackStart | kSnapOnWakeUp);
  for (TFilterDeviceParameter* parameter : {&document->OscillatorType(), &document->Note(), &document->Transpose(),
                                            &document->Inertia(), &document->DryWet()}) {
    AddParameterNotifier<&TRingMod2DspDevice::OnParameterChanged>(parameter->AudioValue());
  }
}

float TRingMod2DspDevice::InertiaCoefficient(float inertia) {
  const float scaled = 16.0f * inertia;
  // The fourth power is flat near zero and steep above it: 0.0625 scales to 1 and gives 0.0625
  // plus the minimum, while 0.125 scales to 2 and gives 16 · 0.0625 = 1 plus the minimum, before
  // the cap.
  const float coefficient = scaled * scaled * scaled * scaled * 0.0625f + TRingMod2Device::kMinimumInertia;
  return std::min(coefficient, TRingMod2Device::kMaximumInertia);
}

void TRingMod2DspDevice::UpdateFrequency() {
  const float n = std::max(static_cast<float>(mNote) + mTranspose, 0.0001f);
  // Note 69 without transpose gives 440 Hz; the initial note 48 gives 440 · 2^(−21/12), about
  // 130.8 Hz.
  mFrequency.SetTarget(static_cast<float>(440.0 * std::pow(2.0, (static_cast<double>(n) - 69.0) / 12.0)));
}

void TRingMod2DspDevice::OnParameterChanged(TObservable* sender) {
  TRingMod2Device& document = *mpRingMod;
  const float value = static_cast<const TFilterDeviceParameter::TParameterAudioFloatObservable*>(sender)->Value();
  if (sender == &document.OscillatorType().AudioValue()) {
    const float rounded = std::round(value);
    // The negated test sends NaN to the sine along with negative values, and the upper limit is
    // tested before the cast, so the conversion to int32_t stays in range. A value of 1.6 rounds
    // to 2, the sawtooth.
    mWaveform = !(rounded >= 0.0f) ? kSine : rounded >= 3.0f ? kSquare : static_cast<int32_t>(rounded);
    mLeftOscillator.mShape = mWaveform;
    mRightOscillator.mShape = mWaveform;
  } else if (sender == &document.Note().AudioValue()) {
    // Limited to the note range before it forms a pitch (a value from elsewhere can lie outside).
    const float note = std::trunc(value);
    mNote = !(note >= 0.0f) ? 0 : note >= 119.0f ? 119 : static_cast<int32_t>(note);
    UpdateFrequency();
  } else if (sender == &document.Transpose().AudioValue()) {
    mTranspose = value;
    UpdateFrequency();
  } else if (sender == &document.Inertia().AudioValue()) {
    mInertia = value;
    mFrequency.mCoefficient = InertiaCoefficient(value);
  } else if (sender == &document.DryWet().AudioValue()) {
    mDryWet.SetTarget(value);
  }
}

double TRingMod2DspDevice::NextModulatorSample(TBlepOscillator& oscillator, int32_t waveform) {
  const double t = oscillator.mPhase / kRingModTwoPi;
  double sample;
  switch (waveform) {
    case kTriangle:
      // The triangle is the square run through a leaky integrator, so its value depends on the
      // samples before it, not on the phase alone.
      oscillator.mIntegrator =
          (1.0 - oscillator.mW) * oscillator.mIntegrator * oscillator.mLeak + BlepSquare(oscillator, t) * oscillator.mW;
      sample = oscillator.mIntegrator;
      break;
    case kSawtooth:
      sample = 2.0 * t - 1.0 - BlepCorrection(t, oscillator.mDt);
      break;
    case kSquare:
      sample = BlepSquare(oscillator, t);
      break;
    default:
      sample = FastSine(oscillator.mPhase);
      break;
  }
  oscillator.mPhase += oscillator.mW;
  // Wrapping keeps t below 1 on the next call: with a step of 0.2, a phase of 6.2 becomes 6.4 and
  // wraps to about 0.117.
  if (oscillator.mPhase >= kRingModTwoPi) {
    oscillator.mPhase = std::fmod(oscillator.mPhase, kRingModTwoPi);
  }
  return sample;
}

void TRingMod2DspDevice::Process(float* left, float* right, int frames) {
  const float factor = RampRateFactor();
  int i = 0;
  for (; i < frames && (mFrequency.IsRamping() || mDryWet.IsRamping()); ++i) {
    mFrequency.AdvanceWithFactor(factor);
    mDryWet.AdvanceWithFactor(factor);
    mLeftOscillator.SetFrequency(mFrequency.mCurrent);
    mRightOscillator.SetFrequency(mFrequency.mCurrent);
    const double w = mDryWet.mCurrent;
    const double modLeft = NextModulatorSample(mLeftOscillator, mWaveform);
    const double modRight = NextModulatorSample(mRightOscillator, mWaveform);
    // With w = 0.25 and a modulator of −1 the sample is halved: −0.25 + 0.75 = 0.5.
    left[i] = static_cast<float>(left[i] * modLeft * w + left[i] * (1.0 - w));
    right[i] = static_cast<float>(right[i] * modRight * w + right[i] * (1.0 - w));
  }
  if (i >= frames) {
    return;
  }
  // From here neither ramp moves, so one SetFrequency call per oscillator serves the remaining
  // frames.
  mLeftOscillator.SetFrequency(mFrequency.mTarget);
  mRightOscillator.SetFrequency(mFrequency.mTarget);
  const double w = mDryWet.mTarget;
  for (; i < frames; ++i) {
    const double modLeft = NextModulatorSample(mLeftOscillator, mWaveform);
    const double modRight = NextModulatorSample(mRightOscillator, mWaveform);
    left[i] = static_cast<float>(left[i] * modLeft * w + left[i] * (1.0 - w));
    right[i] = static_cast<float>(right[i] * modRight * w + right[i] * (1.0 - w));
  }
}

void TRingMod2DspDevice::AdvanceIdle(float* /*left*/, float* /*right*/, int frames) {
  const float factor = RampRateFactor();
  for (int i = 0; i < frames && mFrequency.IsRamping(); ++i) {
    mFrequency.AdvanceWithFactor(factor);
  }
}

void TRingMod2DspDevice::SetSampleRate(int rate) {
  mLeftOscillator.SetSampleRate(static_cast<double>(rate));
  mRightOscillator.SetSampleRate(static_cast<double>(rate));
}
