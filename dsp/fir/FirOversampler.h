#pragma once

// TFirOversampler<Factor, Taps>: the oversampler of one factor. Its low-pass is a Kaiser design
// at the oversampled rate with the cutoff at 0.45 of the base rate and 96 dB of stop band,
// normalised to unity gain at DC for the decimator and to Factor for the interpolator (which
// makes up for the zeros between input samples). The interpolator runs one polyphase branch
// per output phase; the decimator computes one output per group of Factor frames.

#include "dsp/fir/FirOversamplerBase.h"

#include <bit>

template <int Factor, int Taps>
class TFirOversampler final : public TFirOversamplerBase {
public:
  static constexpr int kLineSize = static_cast<int>(std::bit_ceil(static_cast<unsigned>(Taps)));
  static constexpr int kLineMask = kLineSize - 1;

  struct TFirFilterState {
    const float* mCoefficients = nullptr;
    float mLine[kLineSize] = {};
    int mWriteIndex = 0;
  };

  TFirOversampler();

  int TapCount() const override { return Taps; }
  void UpsampleStereo(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                      int count) override;
  void UpsampleMono(const float* in, float* out, int count) override;
  void DownsampleStereo(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                        int count) override;
  void DownsampleMono(const float* in, float* out, int count) override;
  void Reset() override;

  const float* UpCoefficients() const { return mUpCoefficients; }
  const float* DownCoefficients() const { return mDownCoefficients; }

private:
  static void Upsample(TFirFilterState& state, const float* in, float* out, int count);
  static void Downsample(TFirFilterState& state, const float* in, float* out, int count);

  // Up-left, up-right, down-left, down-right.
  TFirFilterState mStates[4];
  float mUpCoefficients[Taps];
  float mDownCoefficients[Taps];
};

extern template class TFirOversampler<2, 31>;
extern template class TFirOversampler<4, 63>;
extern template class TFirOversampler<8, 127>;
