/*
 * Recomputes the integrator gain, damping and three output weights when an argument changes, and
 * runs samples through two integrators per channel. The sample step reads mG, mK and mH together,
 * so they have to come from the same set-up; SetParameters writes them as a group. Blocks continue
 * from the stored integrator states, which Reset sets to 0.
 */
#include "dsp/filters/StateVariableFilter.h"

#include "dsp/filters/ImpulseResponse.h"
#include "dsp/filters/va/VAFilterMath.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSvfPi = 3.141592653589793;

// The damping whose band edges lie b octaves apart around f.
double SvfBandwidthDamping(double octaves, double frequency, double sampleRate, double g) {
  // The lower band edge's warped frequency as a fraction of g: below 1 for a positive width, 1 at
  // width 0.
  const double m = std::tan(std::pow(2.0, -octaves / 2.0) * frequency * kSvfPi / sampleRate) / g;
  const double spread = 1.0 - m * m;
  // Equals the distance between 1/m and m: m 0.5 gives 2 - 0.5 = 1.5, and width 0 gives no damping
  // at all.
  return 2.0 * std::sqrt(spread * spread / (4.0 * m * m));
}

// The linear gain of a shelf: 10^(dB/20) through FastPow2, exactly 1 at 0 dB and 0 from -200 dB.
double SvfShelfGain(double gainDb) {
  if (gainDb == 0.0) {
    return 1.0;
  }
  if (gainDb <= -200.0) {
    return 0.0;
  }
  return FastPow2(static_cast<float>(gainDb * static_cast<double>(static_cast<float>(0.1151292546497023)) *
                                     1.4426950216293335));
}

}  // namespace

double TStateVariableFilter::SetParameters(int32_t type, double frequency, double sampleRate, double q,
                                           double gainDb) {
  if (type == mType && frequency == mFrequency && sampleRate == mSampleRate && q == mQ && gainDb == mGain) {
    return 1.0 + mG * mK + mG * mG;
  }
  mType = type;
  mFrequency = frequency;
  mSampleRate = sampleRate;
  mQ = q;
  mGain = gainDb;

  // The upper limit keeps the tangent below its pole at half the rate; at 0.49 mG is about 31.8.
  const double f = frequency > 0.49 * sampleRate ? 0.49 * sampleRate : std::max(0.0001 * sampleRate, frequency);
  mG = std::tan(f * kSvfPi / sampleRate);
  const double q4 = q * 0.25;
  const double r4 = (4.0 - q) * 0.25;
  // The damping falls from 5 at q 0 to 0.25 at q 4.
  const double resonant = 1.0 / (q4 * 3.8 + 0.2);
  mMixLP = 0.0;
  mMixBP = 0.0;
  mMixHP = 0.0;
  switch (type) {
    case 0:
      mK = resonant;
      mMixLP = 1.0;
      break;
    case 1:
      mK = resonant;
      mMixHP = 1.0;
      break;
    case 2:
      mK = resonant;
      mMixBP = 1.0;
      break;
    case 3:
      // The width shrinks as q rises, from 4 octaves at q 0 to 0.2 at q 4. The band-pass output
      // peaks at 1/mK, so the weight mK brings the centre to gain 1.
      mK = SvfBandwidthDamping(r4 * 3.8 + 0.2, f, sampleRate, mG);
      mMixBP = mK;
      break;
    case 4:
      mK = SvfBandwidthDamping(r4 * 7.7 + 0.3, f, sampleRate, mG);
      mMixLP = 1.0;
      mMixHP = 1.0;
      break;
    case 5:
      // The step solves hp = x - mK * bp - lp, so these weights add up to x whatever the damping
      // is.
      mK = SvfBandwidthDamping(q, f, sampleRate, mG);
      mMixLP = 1.0;
      mMixBP = mK;
      mMixHP = 1.0;
      break;
    case 6: {
      const double octaves = q4 * 3.7 + 0.3;
      mK = SvfBandwidthDamping(octaves, f, sampleRate, mG);
      mMixLP = 1.0;
      // Low-pass and high-pass cancel at the centre, which leaves the width as the gain there: 0.3
      // at q 0, 4 at q 4.
      mMixBP = mK * octaves;
      mMixHP = 1.0;
      break;
    }
    case 7:
    case 8: {
      mK = 1.0 / (q4 * 3.85 + 0.15);
      const double shelf = SvfShelfGain(gainDb);
      mMixLP = type == 7 ? shelf : 1.0;
      mMixBP = mK;
      mMixHP = type == 8 ? shelf : 1.0;
      // A shelf gain of 0 (-200 dB and below) would divide by zero: the corner stays.
      if (shelf > 0.0) {
        mG = mG / std::pow(shelf, 0.25);
      }
      break;
    }
    default:
      mK = resonant;
      break;
  }
  // Computed after the switch because the shelves change mG there, and mH has to match the mG that
  // the step uses.
  const double denominator = mG * mK + 1.0 + mG * mG;
  mH = 1.0 / denominator;
  return denominator;
}

void TStateVariableFilter::Process(float* samples, int count) {
  for (int i = 0; i < count; ++i) {
    samples[i] = static_cast<float>(ProcessChannelSample(0, samples[i]));
  }
  mS1[1] = mS1[0];
  mS2[1] = mS2[0];
}

void TStateVariableFilter::ProcessStereo(float* left, float* right, int count) {
  for (int i = 0; i < count; ++i) {
    left[i] = static_cast<float>(ProcessChannelSample(0, left[i]));
    right[i] = static_cast<float>(ProcessChannelSample(1, right[i]));
  }
}

void TStateVariableFilter::Reset() {
  mS1[0] = mS1[1] = 0.0;
  mS2[0] = mS2[1] = 0.0;
}

void TStateVariableFilter::RenderResponse(std::span<float> response) {
  RenderImpulseResponse(*this, &TStateVariableFilter::ProcessSample, response, mSampleRate);
}

double TStateVariableFilter::Exp2(double x) { return std::pow(2.0, x); }
