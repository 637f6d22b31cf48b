/*
 * Computes a bank of band-pass biquads for a sample rate and runs samples through whichever band
 * the caller names. SetSampleRate must come before Process, because the coefficients start at zero
 * and give silence.
 */
#include "devices/distortion/DistortionFilter.h"

#include <cassert>
#include <cmath>

namespace {

constexpr double kDistortionTwoPi = 6.283185307179586;
// sinh of it times w is the band's k: the bandwidth grows with the centre frequency.
constexpr double kDistortionBandwidth = 2.0498661958119184;

}  // namespace

float TDistortionFilter::CentreFrequency(int band) const {
  // The factor is 1 / 132, so band 127 lands on 13000 + 30 Hz and band 1 on about 98 Hz.
  return std::pow(static_cast<float>(band + 5) * 0.007575758f, 1.7f) * 13000.0f + 30.0f;
}

void TDistortionFilter::SetSampleRate(int sampleRate) {
  for (int band = kLowestBand; band <= kHighestBand; ++band) {
    const float w = static_cast<float>(static_cast<double>(CentreFrequency(band)) * kDistortionTwoPi / sampleRate);
    const float s = std::sin(w);
    const float co = std::cos(w);
    // Where the sine vanishes k becomes 0, which zeroes B0 and B2, so the band takes in no new
    // input.
    const float k = std::fabs(s) > 0.0001f ? static_cast<float>(std::sinh(kDistortionBandwidth) * w) : 0.0f;
    mB0[band] = k / (1.0f + k);
    mB1[band] = 0.0f;
    mB2[band] = -k / (1.0f + k);
    // The feedback terms are stored negated, so Process only adds.
    mNegatedA1[band] = 2.0f * co / (1.0f + k);
    mNegatedA2[band] = -(1.0f - k) / (1.0f + k);
  }
}

float TDistortionFilter::Process(int band, float x) {
  assert(band >= kLowestBand && band <= kHighestBand && "a filled band");
  const float y = mB0[band] * x + mB1[band] * mX1 + mB2[band] * mX2 + mNegatedA1[band] * mY1 + mNegatedA2[band] * mY2;
  mX2 = mX1;
  mX1 = x;
  mY2 = mY1;
  mY1 = y;
  mLastOutput = y;
  return y;
}

void TDistortionFilter::Reset() {
  mLastOutput = 0.0f;
  mX1 = 0.0f;
  mX2 = 0.0f;
  mY1 = 0.0f;
  mY2 = 0.0f;
}
