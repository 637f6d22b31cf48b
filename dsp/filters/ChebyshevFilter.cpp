/*
 * Designs and runs cascades of second-order IIR stages whose poles and zeros come from a Chebyshev
 * prototype. SetParameters turns the user's values into band edges in radians per sample and calls
 * Design, which stores the edges and then asks the virtual Pole, Zero and NormalizationFrequency
 * for the layout. Those overrides read type, ripple and edges from members, so the members must be
 * stored before Design asks. Step runs samples through the stages, with separate histories for
 * left and right; ProcessSample shares the left ones.
 */
#include "dsp/filters/ChebyshevFilter.h"

#include "dsp/fft/LogFrequencyResponse.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kChebyshevPi = 3.141592653589793;

using TChebyshevComplex = std::complex<double>;

}  // namespace

template <int S>
void TMultiStagePoleFilter<S>::Design(double upperEdge, double lowerEdge) {
  mUpperEdge = upperEdge;
  mLowerEdge = lowerEdge;
  // Each stage starts again as a pass-through (b0 = 1, the rest 0), because AddPole and AddZero
  // recognise a free slot by its zero coefficients.
  for (TStage& stage : mStages) {
    stage = TStage();
  }
  for (int32_t i = 0; i < PoleCount(); ++i) {
    const TChebyshevComplex p = Pole(i);
    if (std::fabs(p.imag()) < 1e-6) {
      AddPole(p.real(), 0.0);
    } else if (p.imag() > 0.0) {
      // Only the pole with positive imaginary part is added and it stands for its conjugate too:
      // 0.5 ± 0.5i gives a1 = 1 and a2 = -0.5.
      AddPole(2.0 * p.real(), -std::norm(p));
    }
  }
  for (int32_t i = 0; i < ZeroCount(); ++i) {
    const TChebyshevComplex z = Zero(i);
    if (std::fabs(z.imag()) < 1e-6) {
      AddZero(-z.real(), 1.0, 0.0);
    } else if (z.imag() > 0.0) {
      // The numerator vanishes at z^-1 = z, which for a pair on the unit circle is the same pair.
      // Zeros off the circle would land at their reciprocals.
      AddZero(std::norm(z), -2.0 * z.real(), 1.0);
    }
  }
  const double magnitude = std::abs(Response(NormalizationFrequency()));
  // The correction is spread evenly as an S-th root: with S = 2 and a magnitude of 16, each stage
  // is scaled by 0.25. Only the magnitude is normalised, not the phase.
  const double gain = std::pow(1.0 / magnitude, 1.0 / S);
  for (TStage& stage : mStages) {
    stage.mB0 *= gain;
    stage.mB1 *= gain;
    stage.mB2 *= gain;
  }
}

template <int S>
void TMultiStagePoleFilter<S>::AddPole(double c1, double c2) {
  for (TStage& stage : mStages) {
    if (stage.mA1 == 0.0 && stage.mA2 == 0.0) {
      stage.mA1 = c1;
      stage.mA2 = c2;
      return;
    }
    // A stage holding one real pole takes a second: (1 - p z^-1)(1 - q z^-1) gives a1 = p + q and
    // a2 = -pq. A conjugate pair skips such a stage and needs an empty one.
    if (stage.mA2 == 0.0 && c2 == 0.0) {
      const double first = stage.mA1;
      stage.mA1 = first + c1;
      stage.mA2 = -(first * c1);
      return;
    }
  }
}

template <int S>
void TMultiStagePoleFilter<S>::AddZero(double n0, double n1, double n2) {
  for (TStage& stage : mStages) {
    if (stage.mB1 == 0.0 && stage.mB2 == 0.0) {
      stage.mB0 = n0;
      stage.mB1 = n1;
      stage.mB2 = n2;
      return;
    }
    // Multiplies two first-order numerators. Two zeros at -1, each entered as 1 + z^-1, become 1,
    // 2, 1.
    if (stage.mB2 == 0.0 && n2 == 0.0) {
      const double b0 = stage.mB0;
      const double b1 = stage.mB1;
      stage.mB0 = b0 * n0;
      stage.mB1 = b0 * n1 + b1 * n0;
      stage.mB2 = b1 * n1;
      return;
    }
  }
}

template <int S>
std::complex<double> TMultiStagePoleFilter<S>::Response(double w) const {
  // z1 stands for one sample of delay at w, and the minus signs in the denominator match the added
  // feedback in Step.
  const TChebyshevComplex z1 = std::polar(1.0, -w);
  const TChebyshevComplex z2 = z1 * z1;
  TChebyshevComplex h(1.0, 0.0);
  for (const TStage& stage : mStages) {
    h *= (stage.mB0 + stage.mB1 * z1 + stage.mB2 * z2) / (1.0 - stage.mA1 * z1 - stage.mA2 * z2);
  }
  return h;
}

// Maps one prototype root to a band-pass root. The mapping is quadratic, so each prototype root
// yields two, and the parity of i picks the sign of the square root.
template <int S>
std::complex<double> TMultiStagePoleFilter<S>::BandPassTransform(std::complex<double> z, int32_t i) const {
  const double alpha = std::cos((mUpperEdge + mLowerEdge) / 2.0) / std::cos((mUpperEdge - mLowerEdge) / 2.0);
  const double k = 1.0 / std::tan((mUpperEdge - mLowerEdge) / 2.0);
  const double l = (alpha * alpha - 1.0) * k * k;
  const double m = 4.0 * (l + 1.0);
  TChebyshevComplex s = std::sqrt(m * z * z + 8.0 * (l - 1.0) * z + m);
  if (i % 2 == 0) {
    s = -s;
  }
  return (2.0 * alpha * k * (z + 1.0) + s) / (2.0 * (k - 1.0) * z + 2.0 * (k + 1.0));
}

// Band-stop counterpart, again with two roots chosen by parity. For z = -1 it reduces to alpha ±
// sqrt(alpha² - 1), a conjugate pair on the unit circle when |alpha| < 1, which is where the notch
// lies.
template <int S>
std::complex<double> TMultiStagePoleFilter<S>::BandStopTransform(std::complex<double> z, int32_t i) const {
  const double alpha = std::cos((mUpperEdge + mLowerEdge) / 2.0) / std::cos((mUpperEdge - mLowerEdge) / 2.0);
  const double t = std::tan((mUpperEdge - mLowerEdge) / 2.0);
  const double m = 4.0 * (t * t + alpha * alpha - 1.0);
  const TChebyshevComplex s = std::sqrt(m * z * z + 8.0 * (t * t - alpha * alpha + 1.0) * z + m) * (i % 2 == 0 ? 0.5 : -0.5);
  return (alpha - alpha * z + s) / ((t + 1.0) + (t - 1.0) * z);
}

template <int S>
double TMultiStagePoleFilter<S>::Step(double x, THistory* histories) const {
  for (int k = 0; k < S; ++k) {
    const TStage& stage = mStages[k];
    THistory& h = histories[k];
    const double y = stage.mB0 * x + stage.mB1 * h.mX1 + stage.mB2 * h.mX2 + stage.mA1 * h.mY1 + stage.mA2 * h.mY2;
    // The older value must move before the newer one is overwritten; the stage's output then
    // becomes the next stage's input.
    h.mX2 = h.mX1;
    h.mX1 = x;
    h.mY2 = h.mY1;
    h.mY1 = y;
    x = y;
  }
  return x;
}

template <int S>
void TMultiStagePoleFilter<S>::Process(float* left, float* right, int32_t frames) {
  for (int32_t n = 0; n < frames; ++n) {
    left[n] = static_cast<float>(Step(left[n], mHistories[0]));
  }
  for (int32_t n = 0; n < frames; ++n) {
    right[n] = static_cast<float>(Step(right[n], mHistories[1]));
  }
}

template <int S>
double TMultiStagePoleFilter<S>::ProcessSample(double x) {
  return Step(x, mHistories[0]);
}

template <int S>
void TMultiStagePoleFilter<S>::ResetState() {
  for (auto& channel : mHistories) {
    for (THistory& history : channel) {
      history = THistory();
    }
  }
}

template <int N>
void TChebyshevFilter<N>::SetParameters(int32_t type, double frequencyHz, double sampleRate, double q,
                                        double rippleDb) {
  // The old type is saved further down before mType changes, as the final test needs it. A NaN
  // input never compares equal, so it redesigns on each call.
  if (type == mType && frequencyHz == mFrequency && sampleRate == mSampleRate && q == mQ && rippleDb == mRipple) {
    return;
  }
  const int32_t previousType = mType;
  mType = type;
  mFrequency = frequencyHz;
  mSampleRate = sampleRate;
  mQ = q;
  mRipple = rippleDb;
  const double f = frequencyHz > 0.49 * sampleRate ? 0.49 * sampleRate : std::max(frequencyHz, 0.0001 * sampleRate);
  const double w0 = 2.0 * kChebyshevPi * f / sampleRate;
  if (type == 0 || type == 1) {
    this->Design(w0, 0.0);
  } else {
    const double quarter = q / 4.0;
    // The divisor equals q²/4 + 0.5, so q = 1 gives a width of w0 / 0.75 and q = 4 gives w0 / 4.5.
    const double bandwidth = w0 / (4.0 * quarter * quarter + 0.5);
    // Raising the lower edge to its limit moves the band up at full width, since the upper edge is
    // counted from it; the cap on the upper edge narrows the band instead.
    const double lower = std::max(w0 - bandwidth / 2.0, 80.0 / sampleRate);
    const double upper = std::min(lower + bandwidth, 3.041592653589793);
    this->Design(upper, lower);
  }
  if (type != previousType) {
    this->ResetState();
  }
}

template <int N>
std::complex<double> TChebyshevFilter<N>::PrototypePole(int32_t i, int32_t order, double w) const {
  // The floor keeps epsilon above zero, as it is divided by below.
  const double ripple = std::max(mRipple, 0.01);
  const double epsilonSquared = 1.0 / std::exp(-0.2302585092994046 * ripple) - 1.0;
  const double epsilon = std::sqrt(epsilonSquared);
  // d is exp(asinh(1/epsilon)), so sh and ch are the hyperbolic sine and cosine of
  // asinh(1/epsilon) / order, the half-axes of the pole ellipse before scaling by the prewarped
  // cutoff t.
  const double d = 1.0 / epsilon + std::sqrt(1.0 / epsilonSquared + 1.0);
  const double u = std::pow(d, 1.0 / order);
  const double v = std::pow(d, -1.0 / order);
  const double sh = (u - v) / 2.0;
  const double ch = (u + v) / 2.0;
  const double t = std::tan(w / 2.0);
  // The angles stay strictly between 90° and 270° (order 4: 112.5°, 157.5°, 202.5°, 247.5°), so
  // the real parts are negative and the bilinear transform puts the poles inside the unit circle.
  const double theta = kChebyshevPi * i / order + kChebyshevPi / (2.0 * order) + kChebyshevPi / 2.0;
  return {std::cos(theta) * t * sh, std::sin(theta) * t * ch};
}

template <int N>
std::complex<double> TChebyshevFilter<N>::Pole(int32_t i) const {
  switch (mType) {
    case 0: {
      const TChebyshevComplex p = PrototypePole(i, N, this->mUpperEdge);
      return (1.0 + p) / (1.0 - p);
    }
    case 1: {
      // High-pass is a low-pass mirrored about a quarter of the rate: design at π minus the edge,
      // then negate the pole.
      const TChebyshevComplex p = PrototypePole(i, N, kChebyshevPi - this->mUpperEdge);
      return -(1.0 + p) / (1.0 - p);
    }
    default: {
      // Indices 0 and 1 share prototype pole 0, 2 and 3 share pole 1, and so on. The cutoff of π/2
      // makes the prewarping factor 1, leaving the edges to the band transform.
      const TChebyshevComplex p = PrototypePole(i / 2, N / 2, kChebyshevPi / 2.0);
      const TChebyshevComplex z = (1.0 + p) / (1.0 - p);
      return mType == 2 ? this->BandPassTransform(z, i) : this->BandStopTransform(z, i);
    }
  }
}

template <int N>
std::complex<double> TChebyshevFilter<N>::Zero(int32_t i) const {
  switch (mType) {
    case 0:
      return -1.0;
    case 1:
      return 1.0;
    case 2:
      return i < N / 2 ? -1.0 : 1.0;
    default:
      return this->BandStopTransform(-1.0, i);
  }
}

// The reference point must lie in the passband, away from the zeros, or Design would divide by a
// vanishing magnitude. All prototypes here are of even order, so a low-pass has its ripple minimum
// at 0 Hz and its peaks rise above 1 by the ripple.
template <int N>
double TChebyshevFilter<N>::NormalizationFrequency() const {
  switch (mType) {
    case 0:
      return 0.0;
    case 1:
      return kChebyshevPi;
    case 2:
      return 2.0 * std::atan(std::sqrt(std::tan(this->mLowerEdge / 2.0) * std::tan(this->mUpperEdge / 2.0)));
    default:
      return this->mUpperEdge < kChebyshevPi / 2.0 ? kChebyshevPi : 0.0;
  }
}

// Runs the impulse in place through ProcessSample without clearing first, so the left histories
// must be zero or their tail mixes into the measurement.
template <int N>
void TChebyshevFilter<N>::FillMagnitudeResponse(std::span<float> response, float sampleRate) {
  std::vector<float> impulse(16384, 0.0f);
  impulse[0] = 1.0f;
  for (float& value : impulse) {
    value = static_cast<float>(this->ProcessSample(value));
  }
  ComputeLogFrequencyResponse(impulse, response, sampleRate);
}

// The member templates are defined only in this source, and the header declares these
// instantiations extern, so another order needs entries in both places, including the base with
// half as many stages.
template class TMultiStagePoleFilter<2>;
template class TMultiStagePoleFilter<4>;
template class TChebyshevFilter<4>;
template class TChebyshevFilter<8>;
