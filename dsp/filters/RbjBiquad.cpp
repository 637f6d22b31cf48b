/*
 * Designs one second-order section shared by both channels and runs it over sample buffers in
 * place. SetParameters turns its arguments into coefficients divided by a0, which the sample step
 * and MagnitudeAt then read; until it has run they are 0 and the output is silent. The two delay
 * values per channel carry the signal from one block into the next.
 */
#include "dsp/filters/RbjBiquad.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kRbjTwoPi = 6.283185307179586;

// Keeps the angle strictly between 0 and pi, so its sine, and with it alpha, stays above 0. At
// 48000 Hz, 30000 becomes 21600 and 0 becomes 4.8.
double RbjDesignFrequency(double frequency, double sampleRate) {
  if (frequency > 0.45 * sampleRate) {
    return 0.45 * sampleRate;
  }
  return std::max(0.0001 * sampleRate, frequency);
}

}  // namespace

double TRbjBiquad::SetParameters(uint32_t kind, double frequency, double sampleRate, double q,
                                 double gainDb) {
  if (kind == mKind && frequency == mFrequency && sampleRate == mSampleRate && q == mQ &&
      gainDb == mGain) {
    return mA0;
  }
  mKind = kind;
  mFrequency = frequency;
  mSampleRate = sampleRate;
  mQ = q;
  mGain = gainDb;

  const double w0 = RbjDesignFrequency(frequency, sampleRate) * kRbjTwoPi / sampleRate;
  const double s = std::sin(w0);
  const double c = std::cos(w0);
  double b0 = 0.0, b1 = 0.0, b2 = 0.0, a0 = 0.0, a1 = 0.0, a2 = 0.0;
  if (kind >= 6 && kind <= 8) {
    // A is the square root of the linear gain, because the peaking numerator and denominator each
    // contribute one factor: 12 dB gives about 1.995 and a centre gain of A * A, about 3.98.
    const double A = std::pow(10.0, gainDb / 40.0);
    const double shelfQ = std::max(q, 0.04);
    const double alpha = s / (2.0 * shelfQ);
    const double beta = std::sqrt(A) * s / shelfQ;
    switch (kind) {
      case 6:
        b0 = 1.0 + alpha * A;
        b1 = -2.0 * c;
        b2 = 1.0 - alpha * A;
        a0 = 1.0 + alpha / A;
        a1 = -2.0 * c;
        a2 = 1.0 - alpha / A;
        break;
      case 7:
        b0 = A * ((A + 1.0) - (A - 1.0) * c + beta);
        b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
        b2 = A * ((A + 1.0) - (A - 1.0) * c - beta);
        a0 = (A + 1.0) + (A - 1.0) * c + beta;
        a1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
        a2 = (A + 1.0) + (A - 1.0) * c - beta;
        break;
      default:
        b0 = A * ((A + 1.0) + (A - 1.0) * c + beta);
        b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
        b2 = A * ((A + 1.0) + (A - 1.0) * c - beta);
        a0 = (A + 1.0) - (A - 1.0) * c + beta;
        a1 = 2.0 * ((A - 1.0) - (A + 1.0) * c);
        a2 = (A + 1.0) - (A - 1.0) * c - beta;
        break;
    }
  } else if (kind <= 5) {
    const double alpha = s / (2.0 * std::max(q, 0.0001));
    a0 = 1.0 + alpha;
    a1 = -2.0 * c;
    a2 = 1.0 - alpha;
    switch (kind) {
      case 0:
        b0 = (1.0 - c) / 2.0;
        b1 = 1.0 - c;
        b2 = (1.0 - c) / 2.0;
        break;
      case 1:
        b0 = (1.0 + c) / 2.0;
        b1 = -(1.0 + c);
        b2 = (1.0 + c) / 2.0;
        break;
      case 2:
        // This is alpha without the division by q, so the peak gain equals q: q 4 peaks at 4,
        // while kind 3 peaks at 1.
        b0 = s / 2.0;
        b2 = -s / 2.0;
        break;
      case 3:
        b0 = alpha;
        b2 = -alpha;
        break;
      case 4:
        b0 = 1.0;
        b1 = -2.0 * c;
        b2 = 1.0;
        break;
      default:
        b0 = 1.0 - alpha;
        b1 = -2.0 * c;
        b2 = 1.0 + alpha;
        break;
    }
  }
  mA0 = a0;
  // An unknown kind leaves a0 at 0. With all coefficients 0 the step still hands out the stored
  // mZ1 and then mZ2, so silence begins with the third sample.
  if (a0 != 0.0) {
    mB0 = b0 / a0;
    mB1 = b1 / a0;
    mB2 = b2 / a0;
    mA1 = a1 / a0;
    mA2 = a2 / a0;
  } else {
    mB0 = mB1 = mB2 = mA1 = mA2 = 0.0;
  }
  return mA0;
}

void TRbjBiquad::ProcessStereo(float* left, float* right, int count) {
  float* const channels[2] = {left, right};
  for (int channel = 0; channel < 2; ++channel) {
    float* samples = channels[channel];
    for (int i = 0; i < count; ++i) {
      samples[i] = static_cast<float>(ProcessChannelSample(channel, samples[i]));
    }
  }
}

double TRbjBiquad::MagnitudeAt(double frequency) const {
  const double w = RbjDesignFrequency(frequency, mSampleRate) * kRbjTwoPi / mSampleRate;
  const double c1 = std::cos(w);
  const double c2 = std::cos(2.0 * w);
  const double den = 1.0 + mA1 * mA1 + mA2 * mA2 + 2.0 * (mA1 * mA2 + mA1) * c1 + 2.0 * mA2 * c2;
  if (den <= 0.0) {
    return 0.0;
  }
  const double num = mB0 * mB0 + mB1 * mB1 + mB2 * mB2 + 2.0 * (mB1 * mB2 + mB0 * mB1) * c1 +
                     2.0 * mB0 * mB2 * c2;
  const double ratio = num / den;
  // At the centre of a notch, rounding can leave the numerator slightly below 0, and the square
  // root would then be NaN.
  return ratio <= 0.0 ? 0.0 : std::sqrt(ratio);
}

void TRbjBiquad::Reset() {
  mState[0] = TChannel{};
  mState[1] = TChannel{};
}
