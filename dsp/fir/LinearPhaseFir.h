#pragma once

// TLinearPhaseFir: a designed FIR filter with a delay line per channel, for two channels. The
// linear-phase crossover keeps three per tap length as its low, middle and high band; the
// convolution engine keeps one whose taps it fills itself. Before the first SetBand the taps
// are zero and the output is silence. Re-designs keep the delay lines, so a band change takes
// effect without a gap. SetBand and Process run on the owner's thread (the audio thread) and
// allocate nothing; the constructor allocates.

#include "base/vector/AlignedVector.h"

class TLinearPhaseFir {
public:
  // Throws TOutOfMemoryException when the vectors cannot be had.
  explicit TLinearPhaseFir(int numTaps);
  TLinearPhaseFir(const TLinearPhaseFir&) = delete;
  TLinearPhaseFir& operator=(const TLinearPhaseFir&) = delete;

  // Designs the taps (DesignKaiserBandPass) unless all four values equal the stored ones
  // exactly. The delay lines stay.
  void SetBand(double lowEdge, double highEdge, double sampleRate, double attenuationDb);
  // Output n = sum over k of taps[k] * input[n - k], continuing each channel's delay line. An
  // output may be its input (in place). A count of 0 or less does nothing.
  void Process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count);

  // Channel 0 alone, on the left delay line.
  void ProcessMono(const float* in, float* out, int count);
  // After taps were written directly: forgets the stored design, so that the next SetBand
  // designs anew.
  void ForgetDesign();
  // Zeroes both delay lines.
  void ClearDelayLines();

  int NumTaps() const { return mNumTaps; }
  const float* Taps() const { return mTaps.data(); }
  // For owners that fill the taps themselves.
  float* Taps() { return mTaps.data(); }

private:
  void ProcessChannel(const float* input, float* output, float* delayLine, int count);

  int mNumTaps;
  double mSampleRate = 0.0;
  double mLowFrequency = 0.0;
  double mHighFrequency = 0.0;
  double mAttenuation = 48.0;
  // The numTaps - 1 inputs before the next block, oldest first (one float spare).
  TAlignedVector<float> mDelayLeft;
  TAlignedVector<float> mDelayRight;
  TAlignedVector<float> mTaps;
  // Scratch of the filter routine.
  TAlignedVector<float> mWork;
};

// The names it also goes by, so that a search under either finds it.
using TFirBandFilter = TLinearPhaseFir;
