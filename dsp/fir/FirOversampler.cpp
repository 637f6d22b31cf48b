/*
 * Raises and lowers the sample rate with one low-pass design, kept in two scalings. Each channel
 * and direction has its own circular history, so consecutive blocks join without a seam and the
 * stereo calls are two independent mono passes. Interpolation histories hold base-rate samples,
 * while decimation histories hold oversampled ones. The constructor must have linked the
 * coefficients before a filter runs; Reset clears the histories and leaves those links alone.
 */
#include "dsp/fir/FirOversampler.h"

#include "dsp/fir/KaiserFirDesign.h"

template <int Factor, int Taps>
TFirOversampler<Factor, Taps>::TFirOversampler() {
  // 0.45 of the base rate, as a fraction of the oversampled rate.
  constexpr double kCutoff = 0.45 / Factor;
  float taps[Taps];
  DesignKaiserBandPass(taps, Taps, 1.0, 0.0, kCutoff, 96.0);
  // The window shifts the gain at DC, so the taps are divided by their real sum. Each interpolator
  // branch sees about 1 / Factor of that sum, which the extra Factor makes up for.
  double sum = 0.0;
  for (float tap : taps) {
    sum += tap;
  }
  for (int k = 0; k < Taps; ++k) {
    mDownCoefficients[k] = static_cast<float>(taps[k] / sum);
    mUpCoefficients[k] = static_cast<float>(taps[k] * Factor / sum);
  }
  // These pointers lead into this object's own arrays, so a memberwise copy would still filter
  // with the source's taps.
  mStates[0].mCoefficients = mUpCoefficients;
  mStates[1].mCoefficients = mUpCoefficients;
  mStates[2].mCoefficients = mDownCoefficients;
  mStates[3].mCoefficients = mDownCoefficients;
}

template <int Factor, int Taps>
void TFirOversampler<Factor, Taps>::Upsample(TFirFilterState& state, const float* in, float* out, int count) {
  const float* h = state.mCoefficients;
  for (int i = 0; i < count; ++i) {
    const int newest = state.mWriteIndex;
    state.mLine[newest] = in[i];
    state.mWriteIndex = (newest + 1) & kLineMask;
    for (int phase = 0; phase < Factor; ++phase) {
      float sum = 0.0f;
      // Skips the taps that would meet inserted zeros. At 2x with 31 taps, phase 0 uses the 16
      // even taps and phase 1 the 15 odd ones.
      for (int j = 0; phase + Factor * j < Taps; ++j) {
        sum += h[phase + Factor * j] * state.mLine[(newest - j) & kLineMask];
      }
      out[Factor * i + phase] = sum;
    }
  }
}

template <int Factor, int Taps>
void TFirOversampler<Factor, Taps>::Downsample(TFirFilterState& state, const float* in, float* out, int count) {
  const float* h = state.mCoefficients;
  // Rounds down: 10 frames at 4x give 2 outputs, and the last 2 frames do not enter the history
  // either.
  const int groups = count / Factor;
  for (int g = 0; g < groups; ++g) {
    const float* group = in + Factor * g;
    const int newest = state.mWriteIndex;
    state.mLine[newest] = group[0];
    float sum = 0.0f;
    for (int k = 0; k < Taps; ++k) {
      sum += h[k] * state.mLine[(newest - k) & kLineMask];
    }
    out[g] = sum;
    // The output is taken at the group's first frame; the others are stored afterwards for the
    // next group. The line holds at least Taps frames, so what they overwrite is no longer needed.
    for (int j = 1; j < Factor; ++j) {
      state.mLine[(newest + j) & kLineMask] = group[j];
    }
    state.mWriteIndex = (newest + Factor) & kLineMask;
  }
}

template <int Factor, int Taps>
void TFirOversampler<Factor, Taps>::UpsampleStereo(const float* inLeft, const float* inRight, float* outLeft,
                                                   float* outRight, int count) {
  Upsample(mStates[0], inLeft, outLeft, count);
  Upsample(mStates[1], inRight, outRight, count);
}

template <int Factor, int Taps>
void TFirOversampler<Factor, Taps>::UpsampleMono(const float* in, float* out, int count) {
  // The right channel's history stands still meanwhile, and a later stereo call continues from it
  // unless Reset came between.
  Upsample(mStates[0], in, out, count);
}

template <int Factor, int Taps>
void TFirOversampler<Factor, Taps>::DownsampleStereo(const float* inLeft, const float* inRight, float* outLeft,
                                                     float* outRight, int count) {
  Downsample(mStates[2], inLeft, outLeft, count);
  Downsample(mStates[3], inRight, outRight, count);
}

template <int Factor, int Taps>
void TFirOversampler<Factor, Taps>::DownsampleMono(const float* in, float* out, int count) {
  Downsample(mStates[2], in, out, count);
}

template <int Factor, int Taps>
void TFirOversampler<Factor, Taps>::Reset() {
  for (TFirFilterState& state : mStates) {
    for (float& sample : state.mLine) {
      sample = 0.0f;
    }
    state.mWriteIndex = 0;
  }
}

// The member definitions are visible in this source alone, so another pair of factor and taps
// needs its instantiation here to link.
template class TFirOversampler<2, 31>;
template class TFirOversampler<4, 63>;
template class TFirOversampler<8, 127>;
