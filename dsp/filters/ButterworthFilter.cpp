/*
 * Designs a cascade of second-order sections and runs audio through it in place. SetParameters
 * must come first, because the coefficients start at zero and would silence the cascade. The
 * processing methods share those coefficients and the per-channel histories, but the transposed
 * and direct forms store different quantities in mX1 and mX2, so a switch between them needs
 * ResetState. Response curves come either from the coefficients or from an impulse sent through
 * the left channel.
 */
#include "dsp/filters/ButterworthFilter.h"

#include "dsp/fft/LogFrequencyResponse.h"

#include <bit>
#include <cmath>
#include <complex>
#include <vector>

namespace {

constexpr double kButterworthPi = 3.141592653589793;

}  // namespace

// Builds the float's bit pattern directly: p is the base-2 exponent, z its fractional part moved
// into 0 .. 1, and the rational term in z corrects the straight line between powers of two. For
// -20 dB, p is about -3.322 and z about 0.678, giving about 0.1. The lower limit of -126 keeps the
// exponent in the range of normal floats.
float ButterworthShelfGain(float gainDb) {
  if (gainDb == 0.0f) {
    return 1.0f;
  }
  if (gainDb <= -200.0f) {
    return 0.0f;
  }
  // gainDb / 20 × log2(10), with the first constant rounded to float and the product in float.
  const float p = gainDb * static_cast<float>(0.1151292546497023) * 1.4426950216293335f;
  const float offset = p < 0.0f ? 1.0f : 0.0f;
  const float cp = p < -126.0f ? -126.0f : p;
  const float z = cp - std::trunc(cp) + offset;
  const float v = 8388608.0f * (cp + 121.2740575f + 27.7280233f / (4.84252568f - z) - 1.49012907f * z);
  return std::bit_cast<float>(static_cast<uint32_t>(static_cast<int32_t>(v)));
}

template <int N>
void TButterworthFilter<N>::SetParameters(int32_t type, double frequencyHz, double sampleRate, double q,
                                          double gainDb) {
  // Repeated calls with equal settings cost only these comparisons and leave the histories alone.
  if (type == mType && frequencyHz == mFrequency && sampleRate == mSampleRate && q == mQ && gainDb == mGainDb) {
    return;
  }
  const int32_t previousType = mType;
  mType = type;
  mFrequency = frequencyHz;
  mSampleRate = sampleRate;
  mQ = q;
  mGainDb = gainDb;
  mShelfGain = type == 4 || type == 5 ? static_cast<double>(ButterworthShelfGain(static_cast<float>(gainDb))) : 0.0;

  double f = frequencyHz;
  if (f > 0.49 * sampleRate) {
    f = 0.49 * sampleRate;
  } else if (f < 0.0001 * sampleRate) {
    f = 0.0001 * sampleRate;
  }
  double designQ = q > 20.0 ? 20.0 : (q < 0.08 ? 0.08 : q);
  const double w = 2.0 * kButterworthPi * f / sampleRate;
  const double s = std::sin(w);
  const double cw = std::cos(w);
  for (int k = 0; k < kSections; ++k) {
    if (type == 0 || type == 1 || type == 4 || type == 5) {
      // The sine is 1 / (2 Q) of the section's Butterworth pole pair: for order 4 it is 0.383 and
      // 0.924, so the sections have Q of about 1.31 and 0.54. The q argument plays no part for
      // these types.
      const double alpha = s * std::sin((2 * k + 1) * kButterworthPi / (2 * N));
      const double h = 0.5 * (1.0 - alpha) / (1.0 + alpha);
      const double p = h + 0.5;
      const double c = cw * p;
      mA1[k] = -2.0 * c;
      mA2[k] = 2.0 * h;
      if (type == 0 || type == 4) {
        // The numerator sums to 8t = 2 (p - c), the same as 1 + a1 + a2, so each low-pass section
        // has a gain of 1 at DC. The high-pass branch gets the same gain at Nyquist.
        const double t = (p - c) / 4.0;
        mB0[k] = 2.0 * t;
        mB1[k] = 4.0 * t;
        mB2[k] = 2.0 * t;
      } else {
        const double t = (p + c) / 4.0;
        mB0[k] = 2.0 * t;
        mB1[k] = -4.0 * t;
        mB2[k] = 2.0 * t;
      }
      continue;
    }
    // w / Q is the band's width in radians. At w = pi / 2 and Q = 0.5 it would be pi, so Q becomes
    // 1. This keeps the tangent below at an argument of pi / 4 or less, far from its pole.
    if (w / designQ > kButterworthPi / 2.0) {
      designQ = w / (kButterworthPi / 2.0);
    }
    const double G = 2.0 * std::tan(w / (2.0 * designQ)) / s;
    // Two sections share each value: 0 and 1 for order 4; 0 with 3 and 1 with 2 for order 8. Each
    // such pair has one even and one odd index, which the choice of Y below relies on.
    const double sigma = std::sin((2 * k + 1) * kButterworthPi / N);
    const double I = G / 2.0;
    const double J = 2.0 * sigma * G;
    const double K = (I * I + 1.0) / (J / 2.0);
    const double r = std::sqrt(J / (std::sqrt(K * K - 1.0) + K));
    const double M = 2.0 * I * sigma / r;
    const double t = M + std::sqrt(M * M - 1.0);
    // One section of a pair is tuned above w and the other below, by the reciprocal factors t and
    // 1 / t. Working on tan(w / 2) allows for the frequency warping of the bilinear transform,
    // which the arctangent then undoes.
    const double Y = k % 2 == 0 ? std::tan(w / 2.0) * t : std::tan(w / 2.0) / t;
    const double wk = 2.0 * std::atan(Y);
    const double alpha = std::sin(wk) * r / 2.0;
    const double h = 0.5 * (1.0 - alpha) / (1.0 + alpha);
    mA1[k] = -2.0 * (h + 0.5) * std::cos(wk);
    mA2[k] = 2.0 * h;
    if (type == 2) {
      const double ratio = (t - 1.0 / t) / r;
      const double U = std::sqrt(ratio * ratio + 1.0);
      const double v = U * (0.5 - h) / 2.0;
      mB0[k] = 2.0 * v;
      mB1[k] = 0.0;
      mB2[k] = -2.0 * v;
    } else {
      const double v = ((1.0 - std::cos(wk)) / (1.0 - cw)) * (h + 0.5) / 2.0;
      mB0[k] = 2.0 * v;
      // The zeros sit at the design frequency w, not at the section's own wk, so the sections
      // notch the same spot.
      mB1[k] = -4.0 * v * cw;
      mB2[k] = 2.0 * v;
    }
  }
  // Old histories belong to a different response. The first design also lands here, as mType
  // starts at -1.
  if (type != previousType) {
    ResetState();
  }
}

template <int N>
void TButterworthFilter<N>::ProcessChannel(float* samples, int32_t frames, THistories& state) const {
  for (int32_t i = 0; i < frames; ++i) {
    const double x = samples[i];
    double y = x;
    for (int k = 0; k < kSections; ++k) {
      // The order matters: the output needs the old mX1, and the new mX1 needs the old mX2, so mX2
      // is updated last.
      const double v = mB0[k] * y + state.mX1[k];
      state.mX1[k] = mB1[k] * y - mA1[k] * v + state.mX2[k];
      state.mX2[k] = mB2[k] * y - mA2[k] * v;
      y = v;
    }
    // With a shelf gain of 0.5, a component the cascade passes (y = x) keeps its level and one it
    // removes (y = 0) comes out at half. A gain of 0 leaves the plain cascade output.
    samples[i] = static_cast<float>(y + mShelfGain * (x - y));
  }
}

template <int N>
void TButterworthFilter<N>::Process(float* left, float* right, int32_t frames) {
  ProcessChannel(left, frames, mLeft);
  ProcessChannel(right, frames, mRight);
}

template <int N>
double TButterworthFilter<N>::DirectFormSample(double input, THistories& state) const {
  double x = input;
  for (int k = 0; k < kSections; ++k) {
    const double y = mB0[k] * x + mB1[k] * state.mX1[k] + mB2[k] * state.mX2[k] - mA1[k] * state.mY1[k] -
                     mA2[k] * state.mY2[k];
    // Older values move first; storing x or y before these shifts would lose the previous sample.
    state.mX2[k] = state.mX1[k];
    state.mX1[k] = x;
    state.mY2[k] = state.mY1[k];
    state.mY1[k] = y;
    x = y;
  }
  return x + mShelfGain * (input - x);
}

template <int N>
void TButterworthFilter<N>::ProcessDirectForm(float* left, float* right, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) {
    left[i] = static_cast<float>(DirectFormSample(left[i], mLeft));
  }
  for (int32_t i = 0; i < frames; ++i) {
    right[i] = static_cast<float>(DirectFormSample(right[i], mRight));
  }
}

template <int N>
double TButterworthFilter<N>::ProcessSample(double x) {
  return DirectFormSample(x, mLeft);
}

template <int N>
void TButterworthFilter<N>::FillMagnitudeResponse(std::span<float> response) {
  // The length must be a power of two, or ComputeLogFrequencyResponse returns zeros.
  std::vector<float> impulse(16384, 0.0f);
  impulse[0] = 1.0f;
  for (float& value : impulse) {
    // Each input is read before its output replaces it, so one buffer holds both. The left
    // histories should be clear beforehand, or their remains add to the impulse response.
    value = static_cast<float>(ProcessSample(value));
  }
  ComputeLogFrequencyResponse(impulse, response, mSampleRate);
}

template <int N>
void TButterworthFilter<N>::ResetState() {
  mLeft = THistories();
  mRight = THistories();
}

template <int N>
double TButterworthFilter<N>::MagnitudeAt(double frequencyHz) const {
  if (mSampleRate <= 0.0) {
    return 1.0;
  }
  // z1 stands for one sample of delay at this frequency, so the loop evaluates each section's
  // transfer function directly. The frequency is not limited here as it is in the design.
  const std::complex<double> z1 = std::polar(1.0, -2.0 * kButterworthPi * frequencyHz / mSampleRate);
  const std::complex<double> z2 = z1 * z1;
  std::complex<double> h(1.0, 0.0);
  for (int k = 0; k < kSections; ++k) {
    h *= (mB0[k] + mB1[k] * z1 + mB2[k] * z2) / (1.0 + mA1[k] * z1 + mA2[k] * z2);
  }
  return std::abs(h + mShelfGain * (1.0 - h));
}

// The member templates are defined in this source file, so these instantiations provide the code
// that the header's extern declarations refer to.
template class TButterworthFilter<4>;
template class TButterworthFilter<8>;
