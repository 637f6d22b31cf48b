#pragma once

// TButterworthFilter<N>: a stereo Butterworth filter of order N (4 or 8) as a cascade of N/2
// second-order sections in double precision, run in transposed direct form II over float
// buffers.
//
// Types: 0 low-pass, 1 high-pass, 2 band-pass, 3 band-stop (the low-pass prototype of order
// N/2 moved to a band of width w / Q around w), 4 high shelf (the low-pass cascade mixed with
// its input: y + shelfGain × (x − y)), 5 low shelf (the same with the high-pass cascade).
// Frequencies are limited to 0.0001 .. 0.49 × rate and Q to 0.08 .. 20; a band wider than the
// frequency allows is narrowed to Q = w / (π/2).
//
// The five design inputs are the cache key (exact comparison, so NaN always redesigns); a new
// type clears the state after the design, other changes keep it so that sweeps stay
// click-free. A plain value: no heap memory, one owner thread.
//
// Process runs the transposed form (its two states per section in x1 and x2), ProcessDirectForm
// direct form I on all four histories; ResetState clears both.

#include <cstdint>
#include <span>

// The fast power of two of the shelving gains: 10^(gainDb / 20) in single precision, exactly 1
// at 0 dB and 0 at -200 dB and below.
float ButterworthShelfGain(float gainDb);

template <int N>
class TButterworthFilter {
  static_assert(N == 4 || N == 8, "the cascades exist for orders 4 and 8");

public:
  static constexpr int kSections = N / 2;

  struct THistories {
    double mX1[kSections] = {};
    double mX2[kSections] = {};
    double mY1[kSections] = {};
    double mY2[kSections] = {};
  };

  void SetParameters(int32_t type, double frequencyHz, double sampleRate, double q, double gainDb);
  void Process(float* left, float* right, int32_t frames);
  // The same cascade in direct form I, on all four histories of each section.
  void ProcessDirectForm(float* left, float* right, int32_t frames);
  // One value through the left channel's direct-form histories.
  double ProcessSample(double x);
  // The magnitude of a 16384-frame impulse response (through ProcessSample) at response.size()
  // frequencies spaced logarithmically from 20 Hz to 20 kHz, at the design's rate. Allocates
  // and consumes the left histories: GUI thread, on a filter of its own.
  void FillMagnitudeResponse(std::span<float> response);
  // Clears both channels' histories; coefficients and the cache stay.
  void ResetState();

  // Linear magnitude of the current design at a frequency in Hz (the shelves' mix included).
  double MagnitudeAt(double frequencyHz) const;

  int32_t mType = -1;
  double mFrequency = 0.0;
  double mSampleRate = 0.0;
  double mQ = 0.0;
  double mGainDb = 0.0;
  double mShelfGain = 0.0;
  double mB0[kSections] = {};
  double mB1[kSections] = {};
  double mB2[kSections] = {};
  double mA1[kSections] = {};
  double mA2[kSections] = {};
  // The transposed form keeps its two states per section in mX1 and mX2.
  THistories mLeft;
  THistories mRight;

private:
  void ProcessChannel(float* samples, int32_t frames, THistories& state) const;
  double DirectFormSample(double input, THistories& state) const;
};

extern template class TButterworthFilter<4>;
extern template class TButterworthFilter<8>;

// The names it also goes by, so that a search under either finds it.
using TBiquadCascade2 = TButterworthFilter<4>;
using TBiquadCascade4 = TButterworthFilter<8>;
