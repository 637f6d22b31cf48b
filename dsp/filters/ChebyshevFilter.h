#pragma once

// Chebyshev type I filters by pole and zero placement, and the cascade they are built on.
//
// TMultiStagePoleFilter<S>: S second-order stages y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2 (the
// feedback signs make the stage a sum), per channel in double precision, direct form I. Design
// places the subclass's digital poles (a conjugate pair or two real poles per stage) and zeros
// into the stages and scales the numerators so that the cascade's gain at the normalisation
// frequency is exactly 1.
//
// TChebyshevFilter<N> (N = 4 or 8): the analog prototype with the given ripple, prewarped and
// mapped by the bilinear transform; band-pass and band-stop through the digital low-pass-to-
// band transformation of a prototype of order N/2. Types 0 low-pass, 1 high-pass (normalised at
// 0 Hz and Nyquist), 2 band-pass (at the band's geometric centre), 3 band-stop (at Nyquist
// when the upper edge lies below π/2, else at 0 Hz). Frequencies are limited to 0.0001 .. 0.49
// of the rate, band edges to 80/rate .. π − 0.1 radians per sample, the ripple to at least
// 0.01 dB. The five design inputs are the cache key; a new type clears the histories.
//
// Plain values owned by one thread; nothing allocates but FillMagnitudeResponse (GUI thread,
// on a filter of its own).

#include <complex>
#include <cstdint>
#include <span>

template <int S>
class TMultiStagePoleFilter {
public:
  struct TStage {
    double mA1 = 0.0;
    double mA2 = 0.0;
    double mB0 = 1.0;
    double mB1 = 0.0;
    double mB2 = 0.0;
  };
  struct THistory {
    double mX1 = 0.0;
    double mX2 = 0.0;
    double mY1 = 0.0;
    double mY2 = 0.0;
  };

  virtual ~TMultiStagePoleFilter() = default;

  virtual int32_t PoleCount() const = 0;
  virtual std::complex<double> Pole(int32_t i) const = 0;
  virtual int32_t ZeroCount() const = 0;
  virtual std::complex<double> Zero(int32_t i) const = 0;
  virtual std::complex<double> PrototypePole(int32_t i, int32_t order, double w) const = 0;
  virtual double NormalizationFrequency() const = 0;

  void Design(double upperEdge, double lowerEdge);
  void AddPole(double c1, double c2);
  void AddZero(double n0, double n1, double n2);
  // The cascade's complex response at w radians per sample.
  std::complex<double> Response(double w) const;
  std::complex<double> BandPassTransform(std::complex<double> z, int32_t i) const;
  std::complex<double> BandStopTransform(std::complex<double> z, int32_t i) const;

  void Process(float* left, float* right, int32_t frames);
  // One value through the left channel's histories.
  double ProcessSample(double x);
  void ResetState();

  double mUpperEdge = 0.0;
  double mLowerEdge = 0.0;
  TStage mStages[S];
  THistory mHistories[2][S];

private:
  // One value through every stage with the given channel's histories.
  double Step(double x, THistory* histories) const;
};

template <int N>
class TChebyshevFilter : public TMultiStagePoleFilter<N / 2> {
  static_assert(N == 4 || N == 8, "the Chebyshev filters exist for orders 4 and 8");

public:
  TChebyshevFilter() = default;

  void SetParameters(int32_t type, double frequencyHz, double sampleRate, double q, double rippleDb);
  // The magnitude of a 16384-frame impulse response at response.size() frequencies spaced
  // logarithmically from 20 Hz to 20 kHz. Consumes the left histories: use a filter of its own.
  void FillMagnitudeResponse(std::span<float> response, float sampleRate);

  int32_t PoleCount() const override { return N; }
  std::complex<double> Pole(int32_t i) const override;
  int32_t ZeroCount() const override { return N; }
  std::complex<double> Zero(int32_t i) const override;
  std::complex<double> PrototypePole(int32_t i, int32_t order, double w) const override;
  double NormalizationFrequency() const override;

  int32_t mType = 0;
  double mFrequency = 0.0;
  double mSampleRate = 0.0;
  double mQ = 0.0;
  double mRipple = 0.01;
};

extern template class TMultiStagePoleFilter<2>;
extern template class TMultiStagePoleFilter<4>;
extern template class TChebyshevFilter<4>;
extern template class TChebyshevFilter<8>;
