/*
 * Runs float blocks in place through the high, low and mid band in turn, each choosing its boost
 * or cut structure by the sign of its smoothed gain. The plain setters only move ramp targets; a
 * band's ProcessSample then calls Update before each sample while a ramp moves, and Update
 * advances the ramps and derives mix and coefficients from the new values. Those coefficients stay
 * as they are once the ramps rest, so a new rate or an immediate setting has to call Update
 * itself. Left and right bands hold separate ramps and memories but receive the same settings.
 */
#include "dsp/audio/MixerEQ.h"

#include "dsp/DspConstants.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMixerEQTwoPi = 6.283185307179586;
constexpr double kMixerEQPi = 3.141592653589793;

// 10^(g/20) evaluated in double and kept through single precision; silence below −200 dB.
double MixerEQGainFactor(float gain) {
  if (gain <= -200.0f) {
    return 0.0;
  }
  return static_cast<float>(std::exp(static_cast<double>(gain) * kDecibelsToNaturalLog));
}

// The processed signal crossfaded with the dry one.
double MixerEQBlend(double mix, double processed, double dry) { return mix * processed + (1.0 - mix) * dry; }

// One smoothing step of a band's gain: the new gain and its mix. A gain that turns to the
// other direction (or leaves 0) clears the memory, so boost and cut never share state.
float AdvanceMixerEQGain(TRampable<float>& gain, double& mix, double* memory, int memorySize) {
  const float previous = gain.mCurrent;
  gain.Advance();
  const float current = gain.mCurrent;
  // Boost and cut weigh alike: +9 dB and −9 dB both give a mix of 0.5, ±18 dB the processed signal
  // alone.
  mix = std::fabs(current) / 18.0f;
  // Landing on 0 clears nothing; the step that leaves 0 does. For 0.1, 0, −0.1 the memory is
  // zeroed at the last step, before the cut structure first reads it.
  if ((current > 0.0f && previous <= 0.0f) || (current < 0.0f && previous >= 0.0f)) {
    std::fill(memory, memory + memorySize, 0.0);
  }
  return current;
}

template <class TBand>
void RunMixerEQBandMono(TBand& band, float* samples, int count) {
  for (int i = 0; i < count; ++i) {
    samples[i] = static_cast<float>(band.ProcessSample(samples[i]));
  }
}

template <class TBand>
void RunMixerEQBandStereo(TBand& left, TBand& right, float* leftSamples, float* rightSamples, int count) {
  for (int i = 0; i < count; ++i) {
    leftSamples[i] = static_cast<float>(left.ProcessSample(leftSamples[i]));
    rightSamples[i] = static_cast<float>(right.ProcessSample(rightSamples[i]));
  }
}

}  // namespace

// ---- high and low band

void TMixerEQ::TShelvingBand::ClearMemory() { std::fill(std::begin(mMemory), std::end(mMemory), 0.0); }

void TMixerEQ::THighBand::Update() {
  const float gain = AdvanceMixerEQGain(mGain, mMix, mMemory, 4);
  if (gain > 0.0f) {
    // About 1.496 at 44100 Hz. The one-pole state is scaled by 1 − mW per sample and would grow
    // without bound above mW = 2, which the rate floor in SetSampleRate prevents.
    mW = kMixerEQTwoPi / mSampleRate * 10500.0;
    mA = MixerEQGainFactor(gain) - 1.0;
  } else if (gain < 0.0f) {
    // −18 dB is a factor of about 0.1259, giving 3000 Hz; a factor near 1 gives just under 22050
    // Hz, half the lowest rate, so the tangent below stays finite.
    const double frequency = (MixerEQGainFactor(gain) - 0.1259) * 21793.8 + 3000.0;
    mK = std::tan(frequency * kMixerEQPi / mSampleRate);
  }
}

double TMixerEQ::THighBand::ProcessSample(double x) {
  if (IsRamping()) {
    Update();
  }
  const float gain = mGain.mCurrent;
  double y = x;
  if (gain > 0.0f) {
    double& s = mMemory[0];
    // What the one-pole low-pass leaves over: for a steady input s settles at x and h at 0, so
    // only highs are raised.
    const double h = x - s;
    s = s + mW * h;
    y = x + mA * h;
  } else if (gain < 0.0f) {
    // Two poles at the cutoff, bilinear.
    double& u1 = mMemory[0];
    double& u2 = mMemory[1];
    const double k2 = mK * mK;
    // The divisor is (mK + 1)², a double real pole without resonance. A steady input settles at u
    // = x / (4 k2), which the next line turns back into x.
    const double u = (x - (k2 + 1.0 - 2.0 * mK) * u2 - 2.0 * (k2 - 1.0) * u1) / (k2 + 2.0 * mK + 1.0);
    y = k2 * (u + 2.0 * u1 + u2);
    u2 = u1;
    u1 = u;
  }
  return MixerEQBlend(mMix, y, x);
}

void TMixerEQ::TLowBand::Update() {
  const float gain = AdvanceMixerEQGain(mGain, mMix, mMemory, 4);
  if (gain > 0.0f) {
    mW = kMixerEQTwoPi / mSampleRate * 70.0;
    mA = MixerEQGainFactor(gain) - 1.0;
  } else if (gain < 0.0f) {
    // −18 dB gives about 452 Hz; a factor near 1 gives 452 − 0.8742 × 505, about 10.5 Hz.
    mW = (452.0 - (MixerEQGainFactor(gain) - 0.1258) * 505.0) * (kMixerEQTwoPi / mSampleRate);
  }
}

double TMixerEQ::TLowBand::ProcessSample(double x) {
  if (IsRamping()) {
    Update();
  }
  const float gain = mGain.mCurrent;
  double y = x;
  if (gain > 0.0f) {
    double& s = mMemory[0];
    y = x + mA * s;
    s = s + mW * (x - s);
  } else if (gain < 0.0f) {
    // A two-pole high-pass in state-variable form, damping 2.
    double& b1 = mMemory[0];
    double& b2 = mMemory[1];
    const double h = x - (2.0 * b1 + b2);
    b1 = b1 + mW * h;
    // Takes b1 as just updated. For a steady input b2 settles at x and b1 at 0, leaving h = 0.
    b2 = b2 + mW * b1;
    y = h;
  }
  return MixerEQBlend(mMix, y, x);
}

// ---- mid band

TMixerEQ::TMidBand::TMidBand() {
  mFrequency.mCoefficient = 1.0f / 512.0f;
  // Position 0.25 is 400 + 3000 × 0.0625 = 587.5 Hz.
  mFrequency.mTarget = 0.25f;
  mWidth.mTarget = 0.5f;
}

void TMixerEQ::TMidBand::ClearMemory() { std::fill(std::begin(mMemory), std::end(mMemory), 0.0); }

void TMixerEQ::TMidBand::SnapRamps() {
  mGain.SnapToTarget();
  mFrequency.SnapToTarget();
  mWidth.SnapToTarget();
}

void TMixerEQ::TMidBand::Update() {
  mFrequency.Advance();
  mWidth.Advance();
  const float gain = AdvanceMixerEQGain(mGain, mMix, mMemory, 10);
  const float p = mFrequency.mCurrent;
  const float q = mWidth.mCurrent;
  const float pSquared = p * p;
  mF = 3000.0 * pSquared + 400.0;
  if (gain > 0.0f) {
    mK = std::tan(mF * kMixerEQPi / mSampleRate);
    mA = MixerEQGainFactor(gain);
    // A higher position narrows the peak: the band-pass width in ProcessSample scales with 1 − mD,
    // from 1 at position 0 to 0.34 at 1.
    mD = 0.66f * q;
  } else if (gain < 0.0f) {
    const double perHertz = kMixerEQTwoPi / mSampleRate;
    // The two corners enclose mF: position 0 puts them at mF / 4 and 4 mF, position 1 puts both at
    // mF, the narrowest notch.
    mLo = (0.75 * q + 0.25) * mF * perHertz;
    // The cap at an eighth of the rate holds the coefficient to 2π / 8, about 0.785. With mF =
    // 3400 and q = 0 at 44100 Hz, 13600 Hz becomes 5512.5 Hz.
    mHi = std::min(((1.0 - q) * 3.0 + 1.0) * mF, mSampleRate / 8.0) * perHertz;
    const double depth = std::exp(std::fabs(gain) * kDecibelsToNaturalLog);
    mDepth = (depth - 1.0) * 1.1428;
    mV = 0.5 * std::exp(2.0 * gain * 0.1151292546497023);
  }
}

double TMixerEQ::TMidBand::ProcessSample(double x) {
  if (IsRamping()) {
    Update();
  }
  const float gain = mGain.mCurrent;
  double y = x;
  if (gain > 0.0f) {
    // A band-pass beside the dry signal.
    double& u1 = mMemory[0];
    double& u2 = mMemory[1];
    const double k2 = mK * mK;
    const double b = 2.0 * mK * (1.0 - mD);
    const double u = (x - (k2 + 1.0 - b) * u2 - 2.0 * (k2 - 1.0) * u1) / (k2 + b + 1.0);
    // u − u2 cancels at 0 Hz and at half the rate, so the dry signal passes unchanged there and
    // the peak lies around mF.
    y = x + mA * b * (u - u2);
    u2 = u1;
    u1 = u;
  } else if (gain < 0.0f) {
    // Shelves below (m1, m2) and above (m3, m4) the band, each value read before its update.
    double* m = mMemory;
    const double l1 = x + mDepth * m[0];
    m[0] = m[0] + mLo * (x - m[0]);
    const double l2 = l1 + mDepth * m[1];
    m[1] = m[1] + mLo * (l1 - m[1]);
    const double h1 = x + mDepth * (x - m[2]);
    m[2] = m[2] + mHi * (x - m[2]);
    const double h2 = h1 + mDepth * (h1 - m[3]);
    m[3] = m[3] + mHi * (h1 - m[3]);
    // Near 0 dB mDepth tends to 0 and mV to 0.5, so both paths carry x and their halved sum is x
    // again.
    y = mV * (h2 + l2);
  }
  return MixerEQBlend(mMix, y, x);
}

// ---- kernel

void TMixerEQ::SetSampleRate(int sampleRate) {
  const float rate = static_cast<float>(std::max(sampleRate, 44100));
  mSampleRate = rate;
  for (THighBand* band : {&mHighLeft, &mHighRight}) {
    band->mSampleRate = rate;
  }
  for (TLowBand* band : {&mLowLeft, &mLowRight}) {
    band->mSampleRate = rate;
  }
  for (TMidBand* band : {&mMidLeft, &mMidRight}) {
    band->mSampleRate = rate;
  }
  // Needs the new rates set above. Each call also moves the band's ramps on by one step, alike on
  // both channels.
  mHighLeft.Update();
  mMidLeft.Update();
  mLowLeft.Update();
  mHighRight.Update();
  mMidRight.Update();
  mLowRight.Update();
}

void TMixerEQ::SetLowGain(float gain) {
  mLowLeft.mGain.SetTarget(gain);
  mLowRight.mGain.SetTarget(gain);
}

void TMixerEQ::SetHighGain(float gain) {
  mHighLeft.mGain.SetTarget(gain);
  mHighRight.mGain.SetTarget(gain);
}

void TMixerEQ::SetMidGain(float gain) {
  mMidLeft.mGain.SetTarget(gain);
  mMidRight.mGain.SetTarget(gain);
}

void TMixerEQ::SetMidFrequency(float position) {
  mMidLeft.mFrequency.SetTarget(position);
  mMidRight.mFrequency.SetTarget(position);
}

void TMixerEQ::SetMidWidth(float position) {
  mMidLeft.mWidth.SetTarget(position);
  mMidRight.mWidth.SetTarget(position);
}

void TMixerEQ::SetLowGainImmediately(float gain) {
  for (TLowBand* band : {&mLowLeft, &mLowRight}) {
    band->mGain.SetImmediately(gain);
    // ProcessSample skips Update while the ramp rests, so without this call the old coefficients
    // and mix would stay in use.
    band->Update();
  }
}

void TMixerEQ::SetHighGainImmediately(float gain) {
  for (THighBand* band : {&mHighLeft, &mHighRight}) {
    band->mGain.SetImmediately(gain);
    band->Update();
  }
}

namespace {

// The left mid band takes the value at once on the named ramp, its other ramps snap; the right
// band then takes the left's ramps.
void SetMixerEQMidImmediately(TMixerEQ::TMidBand& left, TMixerEQ::TMidBand& right,
                              TRampable<float> TMixerEQ::TMidBand::*ramp, float value) {
  // Comes first, so that the named ramp's new value replaces its snapped one.
  left.SnapRamps();
  (left.*ramp).SetImmediately(value);
  left.Update();
  right.mGain.SetImmediately(left.mGain.mCurrent);
  right.mGain.mTarget = left.mGain.mTarget;
  right.mFrequency.SetImmediately(left.mFrequency.mCurrent);
  right.mFrequency.mTarget = left.mFrequency.mTarget;
  right.mWidth.SetImmediately(left.mWidth.mCurrent);
  right.mWidth.mTarget = left.mWidth.mTarget;
  right.Update();
}

}  // namespace

void TMixerEQ::SetMidGainImmediately(float gain) {
  SetMixerEQMidImmediately(mMidLeft, mMidRight, &TMidBand::mGain, gain);
}

void TMixerEQ::SetMidFrequencyImmediately(float position) {
  SetMixerEQMidImmediately(mMidLeft, mMidRight, &TMidBand::mFrequency, position);
}

void TMixerEQ::SetMidWidthImmediately(float position) {
  SetMixerEQMidImmediately(mMidLeft, mMidRight, &TMidBand::mWidth, position);
}

void TMixerEQ::ProcessMono(float* samples, int count) {
  if (count <= 0) {
    return;
  }
  if (mHighLeft.IsActive()) {
    RunMixerEQBandMono(mHighLeft, samples, count);
  }
  if (mLowLeft.IsActive()) {
    RunMixerEQBandMono(mLowLeft, samples, count);
  }
  if (mMidLeft.IsActive()) {
    RunMixerEQBandMono(mMidLeft, samples, count);
  }
}

void TMixerEQ::ProcessStereo(float* left, float* right, int count) {
  if (count <= 0) {
    return;
  }
  // One active side runs both, keeping the channels in step; a band resting at 0 dB has a mix of 0
  // and returns its input.
  if (mHighLeft.IsActive() || mHighRight.IsActive()) {
    RunMixerEQBandStereo(mHighLeft, mHighRight, left, right, count);
  }
  if (mLowLeft.IsActive() || mLowRight.IsActive()) {
    RunMixerEQBandStereo(mLowLeft, mLowRight, left, right, count);
  }
  if (mMidLeft.IsActive() || mMidRight.IsActive()) {
    RunMixerEQBandStereo(mMidLeft, mMidRight, left, right, count);
  }
}

// Shares ramps and memory with ProcessMono, so samples sent through here advance the same state.
double TMixerEQ::ProcessSample(double x) {
  x = mHighLeft.ProcessSample(x);
  x = mLowLeft.ProcessSample(x);
  return mMidLeft.ProcessSample(x);
}

// Ramps and coefficients stay, so a running glide continues from where it was.
void TMixerEQ::Reset() {
  mHighLeft.ClearMemory();
  mHighRight.ClearMemory();
  mLowLeft.ClearMemory();
  mLowRight.ClearMemory();
  mMidLeft.ClearMemory();
  mMidRight.ClearMemory();
}
